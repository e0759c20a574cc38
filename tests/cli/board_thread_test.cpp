// kestrion-cli against the emulated board on a pseudo-terminal: the board
// in-process where the test reads what it received, and the kestrion-board
// program where the test runs it as a user would.
#include "posix/board_thread.h"

#include <signal.h>

#include <chrono>
#include <set>

#include "cli_process.h"
#include "exit_codes.h"

namespace kestrion::test {
namespace {

using Bytes = std::vector<uint8_t>;

const std::vector<std::string> kExampleSet = {"set",    "W=1",       "Tvz=0.1",  "type=PSD",
                                              "K=1.5",  "Ti=2",      "Td=0.5",   "N=10",
                                              "Beta=1", "Awindup=0", "filter=2", "Hyst=0.5"};
const std::string kExampleJson =
    R"({"W":1,"Tvz":0.1015625,"type":"PSD","K":1.5,"Ti":2,"Td":0.5,"N":10,"Beta":1,)"
    R"("Awindup":0,"filter":2,"Hyst":0.5})";

// The two settings frames of that set: image 01 0A A0 1A 06 00 80 | 02 02 80
// 04 00 00 02, under ids 0 and 1 with control 0x27, each with its checksum.
const Bytes kExampleFrames = {0xAA, 0xAA, 0xAA, 0x00, 0x27, 0x01, 0x0A, 0xA0, 0x1A, 0x06,
                              0x00, 0x80, 0x9A, 0x73, 0x55, 0xAA, 0xAA, 0xAA, 0x01, 0x27,
                              0x02, 0x02, 0x80, 0x04, 0x00, 0x00, 0x02, 0xF0, 0xB2, 0x55};

std::vector<std::string> with(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

class CliBoard : public CliTest {
 protected:
  void TearDown() override {
    board.stop();
    CliTest::TearDown();
  }

  bool startBoard(const sim::BoardOptions& faults = {}, double timeScale = 1.0) {
    return board.start(aliasFolder, faults, timeScale);
  }

  BoardThread board;
};

TEST_F(CliBoard, SetPutsTheSettingsFramesOnTheWire) {
  ASSERT_TRUE(startBoard());
  const CliResult r = run(with({"--device", board->devicePath(), "--json"}, kExampleSet));
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  EXPECT_EQ(r.out, kExampleJson + "\n");
  EXPECT_EQ(board->received(), kExampleFrames);
  const regSettings_float kept = board->settings();
  EXPECT_EQ(kept.iRegul, REGUL_PSD);
  EXPECT_EQ(kept.iK, 1.5f);
  EXPECT_EQ(kept.iTi, 2.0f);
  EXPECT_EQ(kept.iFltr, 2.0f);
  // The alias made for the device path is gone with the run; the board's
  // stays, with its lock.
  std::set<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(aliasFolder))
    left.insert(e.path().filename());
  EXPECT_EQ(left, (std::set<std::string>{board->alias(), board->alias() + ".lock"}));
}

TEST_F(CliBoard, LoadReadsBackWhatAnEarlierRunSent) {
  ASSERT_TRUE(startBoard());
  ASSERT_EQ(run(with({"--port", board->alias()}, kExampleSet)).exitCode, cli::kExitOk);
  const CliResult r = run({"--port", board->alias(), "--json", "load"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  // A PSD image carries Ti, not the hysteresis: a fresh host shows 0 there.
  std::string expected = kExampleJson;
  expected.replace(expected.find("\"Hyst\":0.5"), 10, "\"Hyst\":0");
  EXPECT_EQ(r.out, expected + "\n");
}

TEST_F(CliBoard, SetFailsWhenTheSecondPacketIsNotAcknowledged) {
  sim::BoardOptions faults;
  faults.fault = sim::Fault::AckWrongId;
  faults.nth = 2;
  ASSERT_TRUE(startBoard(faults));
  const CliResult r = run(with({"--port", board->alias(), "--timeout", "1"}, kExampleSet));
  EXPECT_EQ(r.exitCode, cli::kExitTimeout);
  EXPECT_NE(r.err.find("set: no answer from the board"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("not acknowledged"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

// The board names the wrong command in its answer to the second packet: the
// protocol abandons the write with a reset, and the run must not pass for a
// sent set.
TEST_F(CliBoard, SetFailsWhenTheBoardRefusesTheSecondPacket) {
  sim::BoardOptions faults;
  faults.fault = sim::Fault::AckWrongCommand;
  faults.nth = 2;
  ASSERT_TRUE(startBoard(faults));
  const CliResult r = run({"--port", board->alias(), "--timeout", "5", "set", "K=1"});
  EXPECT_EQ(r.exitCode, cli::kExitLinkFailed) << r.err;
  EXPECT_NE(r.err.find("the write was abandoned"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(CliBoard, MeasureExportsTheStream) {
  ASSERT_TRUE(startBoard({}, 10.0));
  const CliResult r = run({"--port", board->alias(), "measure", "50"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  EXPECT_EQ(r.out, "50 samples written to Ht.txt\n");
  EXPECT_EQ(lines(readFile(scratch + "/Ht.txt")).size(), 52u);
}

// The kestrion-board program, its first line read for the port to use.
class BoardProgram {
 public:
  explicit BoardProgram(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return;
    std::vector<std::string> words{KESTRION_BOARD_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') firstLine += c;
    close(out[0]);
  }
  ~BoardProgram() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status;
    waitpid(pid_, &status, 0);
  }
  std::string alias() const { return firstLine.substr(firstLine.find(' ') + 1); }

  std::string firstLine;  // "<device path> <alias>"

 private:
  pid_t pid_ = -1;
};

TEST_F(CliBoard, LoadThroughTheBoardProgramsAlias) {
  BoardProgram board({"--alias-dir", aliasFolder});
  ASSERT_NE(board.firstLine.find(" BRD"), std::string::npos) << board.firstLine;
  const CliResult r = run({"--port", board.alias(), "load"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  EXPECT_EQ(lines(r.out).size(), 11u) << r.out;
}

TEST_F(CliBoard, ASilentBoardEndsLoadWithinTheTimeout) {
  BoardProgram board({"--alias-dir", aliasFolder, "--fault", "silent"});
  ASSERT_NE(board.firstLine.find(" BRD"), std::string::npos) << board.firstLine;
  const auto start = std::chrono::steady_clock::now();
  const CliResult r = run({"--port", board.alias(), "--timeout", "1", "load"});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.exitCode, cli::kExitTimeout);
  EXPECT_NE(r.err.find("load: no answer from the board on " + board.alias() + " within 1 s"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
  // It waited for the time-out, and not without end (generous for a busy machine).
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::seconds(15));
}

}  // namespace
}  // namespace kestrion::test
