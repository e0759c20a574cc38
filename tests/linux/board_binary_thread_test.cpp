// The built kestrion-board program: its first line names the pty and the
// alias, the communication stack talks to it through the alias, and it
// removes the alias when it is told to end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kestrion_version.h"
#include "linux/termios_port.h"
#include "stack_fixture.h"

extern char** environ;

namespace kestrion {
namespace {

using namespace test;

// Reads one line from `fd`, giving up after `limitMs`.
std::string readLine(int fd, int limitMs) {
  std::string line;
  char c;
  while (line.size() < 512) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, limitMs) <= 0 || read(fd, &c, 1) != 1 || c == '\n') break;
    line += c;
  }
  return line;
}

class BoardProgram : public StackTest {
 protected:
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (out >= 0) close(out);
    StackTest::TearDown();
  }

  void spawn(std::vector<std::string> args) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    args.insert(args.begin(), KESTRION_BOARD_BIN);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The environment carries this test's XDG_RUNTIME_DIR.
    ASSERT_EQ(posix_spawn(&pid, KESTRION_BOARD_BIN, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out = fds[0];
  }

  pid_t pid = -1;
  int out = -1;
};

TEST_F(BoardProgram, NamesItsPtyServesTheHostAndRemovesItsAliasOnSigterm) {
  spawn({});
  std::istringstream first(readLine(out, 10000));
  std::string device, alias;
  first >> device >> alias;
  ASSERT_EQ(alias, "BRD0");
  EXPECT_EQ(device.rfind("/dev/", 0), 0u) << device;
  const std::string link = aliasFolder + "/BRD0";
  EXPECT_EQ(std::filesystem::read_symlink(link), device);

  startStack();
  ASSERT_TRUE(openAndRead("BRD0"));
  post(MSG_MEAS_HT, 5);
  ASSERT_TRUE(ui.await(MSG_MEAS_HT));
  ASSERT_TRUE(ui.await(MSG_PROTO_IDLE, milliseconds(20000)));
  EXPECT_EQ(receivedCount(ui.samples), 5);

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  struct stat st;
  EXPECT_NE(lstat(link.c_str(), &st), 0);
  // The host hears that its port went away.
  ASSERT_TRUE(ui.await(MSG_MSGBOX));
  EXPECT_EQ(ui.notices.back(), "COM port connection lost.\n");
}

TEST_F(BoardProgram, AKilledBoardsNameOpensNoTerminalThatTookItsPty) {
  spawn({});
  std::istringstream first(readLine(out, 10000));
  std::string device, alias;
  first >> device >> alias;
  ASSERT_EQ(alias, "BRD0");
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
  pid = -1;

  // Another program's terminal, on the pty number the board had.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  if (device != ptsname(master)) {
    close(master);
    GTEST_SKIP() << device << " went to another pty meanwhile";
  }
  const int terminal = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(terminal, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(terminal, &before), 0);

  TermiosPort port{aliasFolder};
  EXPECT_EQ(port.RS232Open("BRD0"), 1);
  EXPECT_EQ(port.openProblem(), PortProblem::StaleBoard);
  EXPECT_EQ(port.lastOpenError(), OpenError::StaleBoard);
  const Bytes frame{0xAA, 0xAA, 0xAA, 0x00, 0x60, 0x60, 0x60, 0x55};
  port.RS232Write(frame.data(), frame.size());
  port.RS232Close();

  uint8_t byte;
  EXPECT_EQ(read(master, &byte, 1), -1) << "the terminal received a byte";
  termios after{};
  ASSERT_EQ(tcgetattr(terminal, &after), 0);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  struct stat st;
  EXPECT_NE(lstat((aliasFolder + "/BRD0").c_str(), &st), 0) << "the stale name is still there";
  close(terminal);
  close(master);
}

TEST_F(BoardProgram, RefusesBadOptionsBeforeItStarts) {
  const std::vector<std::vector<std::string>> refused = {
      {"--fault", "sleepy"},
      // 10^9 stray bytes before every frame once ran out of memory.
      {"--fault", "noise", "--noise-bytes", "1000000000"},
      {"--noise-bytes", "5601"},
      {"--noise-bytes", "-1"},
  };
  for (const auto& args : refused) {
    spawn(args);
    // A board that took the options would run, not end: give it a while.
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 100 && ended == 0; ++i) {
      ended = waitpid(pid, &status, WNOHANG);
      if (ended == 0) usleep(50000);
    }
    EXPECT_EQ(ended, pid) << args.back() << ": still running";
    EXPECT_TRUE(ended == pid && WIFEXITED(status) && WEXITSTATUS(status) == 2) << args.back();
    if (ended != pid) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    pid = -1;
    close(out);
    out = -1;
  }
  spawn({"--fault", "noise", "--noise-bytes", "5600"});
  EXPECT_EQ(readLine(out, 10000).substr(0, 5), "/dev/") << "the largest noise is taken";
}

// What kestrion-board says on stderr and its exit status, for a set-up
// that fails at once; `timeout` ends one that would wait.
std::pair<int, std::string> failedStart(const std::string& options) {
  const std::string command =
      "timeout 10 " KESTRION_BOARD_BIN " " + options + " 2>&1 >/dev/null </dev/null";
  std::string said;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, said};
  char buf[512];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) said.append(buf, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
}

// Each failure to set up says what failed, never a bare "File exists".
TEST_F(BoardProgram, SaysWhatFailedInSettingUp) {
  const std::string base = runtime.string();
  const std::string open755 = base + "/open", link = base + "/link", file = base + "/file",
                    full = base + "/full";
  ASSERT_EQ(mkdir(open755.c_str(), 0755), 0);
  ASSERT_EQ(chmod(open755.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(full.c_str(), 0700), 0);
  ASSERT_EQ(symlink(full.c_str(), link.c_str()), 0);
  std::ofstream(file) << "x";
  // A hundred names held, as by running boards: their locks taken here.
  std::vector<int> held;
  for (int i = 0; i < kMaxAliases; ++i) {
    const std::string lock = full + "/BRD" + std::to_string(i) + ".lock";
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    held.push_back(fd);
  }
  const std::string fifo = base + "/rx";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string options;
    const char* said;
  } cases[] = {
      {"--alias-dir " + open755, "is not private: others may enter it (mode 0755"},
      {"--alias-dir " + link, "is not private: it is a symbolic link"},
      {"--alias-dir " + file, "is not private: it is not a folder"},
      {"--alias-dir " + full, "BRD0..BRD99"},
      {"--log-rx " + fifo, "a FIFO with no reader"},
  };
  for (const auto& c : cases) {
    const auto [code, said] = failedStart(c.options);
    EXPECT_EQ(code, 1) << c.options << ": " << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << c.options << ": " << said;
    EXPECT_EQ(said.find("File exists"), std::string::npos) << said;
  }
  for (int fd : held) close(fd);
}

// A FIFO with its reader takes the log, and a reader that stops reading
// never holds the board: it still answers.
TEST_F(BoardProgram, ALogToAFifoNeverBlocksTheBoard) {
  const std::string fifo = runtime.string() + "/rx";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  spawn({"--log-rx", fifo});
  const std::string first = readLine(out, 10000);  // "/dev/pts/N BRDn"
  ASSERT_EQ(first.substr(0, 5), "/dev/") << first;
  const std::string device = first.substr(0, first.find(' '));
  // More than a FIFO holds (64 kB), never read: the board keeps taking
  // what the host writes.
  const int host = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(host, 0);
  termios t{};
  ASSERT_EQ(tcgetattr(host, &t), 0);
  cfmakeraw(&t);
  ASSERT_EQ(tcsetattr(host, TCSANOW, &t), 0);
  const std::vector<uint8_t> junk(256 * 1024, 0x55);
  std::size_t at = 0;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (at < junk.size() && std::chrono::steady_clock::now() < giveUp) {
    const ssize_t n = write(host, junk.data() + at, junk.size() - at);
    if (n > 0)
      at += static_cast<std::size_t>(n);
    else
      usleep(1000);
  }
  EXPECT_EQ(at, junk.size()) << "the board stopped reading its line";
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the board is still running";
  close(host);
  close(reader);
}

TEST_F(BoardProgram, PrintsTheProjectVersionAndMakesNoAlias) {
  spawn({"--version"});
  EXPECT_EQ(readLine(out, 10000), "kestrion-board " KESTRION_VERSION);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(std::filesystem::exists(aliasFolder + "/BRD0"));
}

}  // namespace
}  // namespace kestrion
