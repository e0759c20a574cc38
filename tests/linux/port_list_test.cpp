// The port listing: a running kestrion-board is listed under its name, free
// until a host opens it and gone once it dies; the USB fields and the short
// names come from sysfs, tried on fake sysfs trees mounted over /sys in a
// private mount namespace (root only, as CI runs).
#include "linux/port_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/runtime_dir.h"
#include "common/temp_dir.h"

// Tests listPorts() in two ways. The board tests start the real board program through
// BoardProcess, which learns the device and alias from its output, and look the alias up with
// find(). The sysfs tests build a tree of files and links with makeTree(); listOnFakeSysfs() then
// forks a child that mounts the tree over parts of /sys, lists the ports and sends one describe()
// line for each through a pipe. The mounts stay in the child, the parent compares the whole text,
// and a reply beginning "skip: " skips the test.
extern char** environ;

namespace kestrion {
namespace {

namespace fs = std::filesystem;
using test::RuntimeDir;
using test::TempDir;

// The result points into `ports`, so it must be looked up again after each listPorts() call that
// refills the vector.
const PortInfo* find(const std::vector<PortInfo>& ports, const std::string& typedName) {
  for (const PortInfo& port : ports)
    if (port.typedName == typedName) return &port;
  return nullptr;
}

// kestrion-board started as a user starts it; its first line is
// "<device> <alias>".
class BoardProcess {
 public:
  // Nothing is thrown on failure: without a pipe or a started process pid_ stays -1 and alias_
  // stays empty, and the tests stop at their check for "BRD0".
  explicit BoardProcess(const std::string& aliasFolder) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // posix_spawn() wants writable char pointers; these strings own the bytes that argv points at
    // and must outlive the call.
    std::string args[] = {KESTRION_BOARD_BIN, "--alias-dir", aliasFolder};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), nullptr};
    // After a failed spawn the content of pid_ is unspecified, so it is set back to -1 to keep
    // kill() from signalling a stranger.
    if (posix_spawn(&pid_, KESTRION_BOARD_BIN, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Must come before the read: while the parent holds a write end, a board that dies silently
    // gives no end of file, and readLine() would sit out its ten seconds.
    close(fds[1]);
    // Splits at white space: "/dev/pts/5 BRD0" gives device_ "/dev/pts/5" and alias_ "BRD0". An
    // empty line leaves both empty.
    std::istringstream(readLine(fds[0])) >> device_ >> alias_;
    close(fds[0]);
  }
  ~BoardProcess() { kill(SIGKILL); }
  // Signals the board and reaps it, so it is truly gone on return. waitpid() has no time limit, so
  // the signal must be one that ends the process. Resetting pid_ makes a second call, such as the
  // destructor's after a test's own, do nothing.
  void kill(int signal) {
    // The guard matters: ::kill() with -1 would signal every process the user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  int pid() const { return pid_; }
  const std::string& device() const { return device_; }
  const std::string& alias() const { return alias_; }

 private:
  static std::string readLine(int fd) {
    std::string line;
    char c;
    pollfd p{fd, POLLIN, 0};
    // Reads byte by byte to stop exactly at the newline. It also stops at 256 characters, at end
    // of file, on an error, or after ten seconds of silence; that limit starts anew for each byte.
    while (line.size() < 256 && poll(&p, 1, 10000) == 1 && read(fd, &c, 1) == 1 && c != '\n')
      line += c;
    return line;
  }
  pid_t pid_ = -1;
  std::string device_;
  std::string alias_;
};

TEST(PortList, ARunningBoardIsListedFreeThenHeldByTheHostThatOpensIt) {
  RuntimeDir runtime("ports");
  ASSERT_TRUE(runtime.made());
  BoardProcess board(runtime.aliasFolder());
  ASSERT_EQ(board.alias(), "BRD0");
  const PortListPlaces places{runtime.aliasFolder()};

  // The machine's own serial ports may be listed as well, so the board is looked up by name and
  // the list is not compared as a whole.
  std::vector<PortInfo> ports;
  listPorts(ports, places);
  const PortInfo* listed = find(ports, "BRD0");
  ASSERT_NE(listed, nullptr);
  EXPECT_TRUE(listed->board);
  EXPECT_EQ(listed->device, board.device());
  EXPECT_EQ(listed->boardPid, board.pid());
  EXPECT_FALSE(listed->usb);
  EXPECT_EQ(listed->use, PortUse::Free) << "the board's own hold on its pty is not a host's";
  EXPECT_TRUE(listed->holders.empty());
  // Compares addresses: find() points into `ports`, so equality means the board's entry is the
  // last one.
  EXPECT_EQ(&ports.back(), listed) << "boards come after the serial ports";

  // The test process itself plays the host, which is why the holder's pid is getpid() below.
  // O_NOCTTY keeps the pty from becoming its controlling terminal.
  const int host = open(board.device().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(host, 0);
  listPorts(ports, places);
  listed = find(ports, "BRD0");
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(listed->use, PortUse::Held);
  ASSERT_EQ(listed->holders.size(), 1u) << "one holder however often it has the device open";
  EXPECT_EQ(listed->holders[0].pid, getpid());
  close(host);

  // Killed outright, the board leaves its alias behind, pointing at nothing.
  board.kill(SIGKILL);
  // is_symlink() looks at the link itself; exists() would follow it to the vanished pty and say
  // no.
  ASSERT_TRUE(fs::is_symlink(runtime.aliasFolder() + "/BRD0"));
  listPorts(ports, places);
  EXPECT_EQ(find(ports, "BRD0"), nullptr);
}

TEST(PortList, AnAliasFolderOthersMayEnterIsNotBelieved) {
  RuntimeDir runtime("ports");
  ASSERT_TRUE(runtime.made());
  BoardProcess board(runtime.aliasFolder());
  ASSERT_EQ(board.alias(), "BRD0");
  // Changed only once the live board has its alias, so the folder's mode is the one thing that
  // differs from the test above.
  ASSERT_EQ(chmod(runtime.aliasFolder().c_str(), 0755), 0);
  std::vector<PortInfo> ports;
  listPorts(ports, PortListPlaces{runtime.aliasFolder()});
  EXPECT_EQ(find(ports, "BRD0"), nullptr);
}

// A fake sysfs: the entries of /sys/class/tty and /sys/devices as the kernel
// lays them out, links relative as the kernel makes them.
struct SysfsEntry {
  // Bare pointers: some entries below take c_str() of temporary strings, which live only until the
  // makeTree() call ends, so entries must not be kept longer.
  const char* path;  // under the fake /sys
  const char* link;  // a symlink to this, or nullptr for a file
  const char* text;  // the file's content
};

void makeTree(const fs::path& root, const std::vector<SysfsEntry>& entries) {
  for (const SysfsEntry& e : entries) {
    const fs::path path = root / e.path;
    fs::create_directories(path.parent_path());
    // The target need not exist. No entry creates bus/, so the subsystem and driver links dangle
    // inside the tree.
    if (e.link != nullptr)
      fs::create_directory_symlink(e.link, path);
    else
      std::ofstream(path) << e.text << "\n";
  }
}

// One line a port: the fields the listing takes from sysfs.
std::string describe(const PortInfo& p) {
  // Stays empty for a port that is not USB, which is why such a line has two spaces after the
  // device: "S0 /dev/ttyS0  [] [] [] ".
  char ids[16] = "";
  if (p.usb) std::snprintf(ids, sizeof ids, "%04x:%04x", p.usbVendor, p.usbProduct);
  return p.typedName + " " + p.device + " " + ids + " [" + p.manufacturer + "] [" + p.product +
         "] [" + p.serialNumber + "] " + p.byIdPath;
}

// Lists the ports with `tree`'s class/tty and devices mounted over /sys's in
// a child of its own mount namespace, and returns its describe() lines.
// Skips the test when no namespace can be made (not root).
std::string listOnFakeSysfs(const fs::path& tree, const std::string& byIdFolder) {
  int fds[2];
  // Without the "skip: " prefix this text fails the comparison in the test and does not skip it.
  if (pipe(fds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    std::string out;
    // The order counts: first a mount namespace of its own, then every mount made private, since a
    // shared one would pass the bind mounts on to the rest of the machine, and only then the
    // binds.
    if (unshare(CLONE_NEWNS) != 0) {
      out = std::string("skip: no private mount namespace: ") + std::strerror(errno);
    } else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
               mount((tree / "class/tty").c_str(), "/sys/class/tty", nullptr, MS_BIND, nullptr) !=
                   0 ||
               mount((tree / "devices").c_str(), "/sys/devices", nullptr, MS_BIND, nullptr) != 0) {
      out = std::string("skip: cannot mount the fake sysfs: ") + std::strerror(errno);
    } else {
      std::vector<PortInfo> ports;
      PortListPlaces places;
      places.byIdFolder = byIdFolder;
      // A folder that does not exist keeps boards running on this machine out of the compared
      // text.
      places.aliasFolder = "/nonexistent";
      if (listPorts(ports, places) != PortListResult::Ok) out = "enumeration failed\n";
      for (const PortInfo& p : ports) out += describe(p) + "\n";
    }
    if (write(fds[1], out.data(), out.size()) != static_cast<ssize_t>(out.size())) _exit(1);
    // Leaves without returning into the forked copy of the test, so no destructors or exit
    // handlers run twice.
    _exit(0);
  }
  // The loop below ends at end of file, which comes only when no write end is left open, the
  // parent's included.
  close(fds[1]);
  std::string out;
  char buffer[512];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
  close(fds[0]);
  // Reaped after the pipe is drained; waiting first could hang both sides if the child's text
  // filled the pipe.
  waitpid(child, nullptr, 0);
  return out;
}

bool skipped(const std::string& listed) {
  // With a start position of 0, rfind() can match only at the beginning, so this tests for a
  // prefix.
  return listed.rfind("skip: ", 0) == 0;
}

TEST(PortList, UsbAdaptersShowTheirIdsStringsStablePathAndShortName) {
  TempDir dir("sysfs");
  ASSERT_TRUE(dir.made());
  const char* ftdi = "devices/pci0000:00/0000:00:14.0/usb1/1-2";
  const char* uno = "devices/pci0000:00/0000:00:14.0/usb1/1-3";
  const std::string f = ftdi, u = uno;
  makeTree(
      dir.path(),
      {
          // An FTDI adapter (usb-serial): the tty sits below the interface.
          {(f + "/idVendor").c_str(), nullptr, "0403"},
          {(f + "/idProduct").c_str(), nullptr, "6001"},
          {(f + "/manufacturer").c_str(), nullptr, "FTDI"},
          {(f + "/product").c_str(), nullptr, "FT232R USB UART"},
          {(f + "/serial").c_str(), nullptr, "A50285BI"},
          {(f + "/busnum").c_str(), nullptr, "1"},
          {(f + "/devnum").c_str(), nullptr, "4"},
          {(f + "/1-2:1.0/ttyUSB0/subsystem").c_str(), "../../../../../../../bus/usb-serial",
           nullptr},
          {(f + "/1-2:1.0/ttyUSB0/tty/ttyUSB0/device").c_str(), "../../../ttyUSB0", nullptr},
          {"class/tty/ttyUSB0",
           "../../devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0", nullptr},
          // A board with a CDC port (cdc_acm) and no product string.
          {(u + "/idVendor").c_str(), nullptr, "2341"},
          {(u + "/idProduct").c_str(), nullptr, "0043"},
          {(u + "/manufacturer").c_str(), nullptr, "Arduino (www.arduino.cc)"},
          {(u + "/serial").c_str(), nullptr, "75830333238351F0E191"},
          {(u + "/busnum").c_str(), nullptr, "1"},
          {(u + "/devnum").c_str(), nullptr, "5"},
          {(u + "/1-3:1.0/subsystem").c_str(), "../../../../../../bus/usb", nullptr},
          {(u + "/1-3:1.0/tty/ttyACM0/device").c_str(), "../../../1-3:1.0", nullptr},
          {"class/tty/ttyACM0",
           "../../devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/tty/ttyACM0", nullptr},
          // A virtual console: no device, never a port.
          {"devices/virtual/tty/tty0/dev", nullptr, "4:0"},
          {"class/tty/tty0", "../../devices/virtual/tty/tty0", nullptr},
      });
  const fs::path byId = dir.path() / "by-id";
  fs::create_directories(byId);
  const std::string ftdiLink = (byId / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0").string();
  fs::create_symlink("/dev/ttyUSB0", ftdiLink);

  const std::string listed = listOnFakeSysfs(dir.path(), byId.string());
  if (skipped(listed)) GTEST_SKIP() << listed;
  // USB0 comes first in the tree but ACM0 in the listing, and tty0 is absent. ACM0 has no by-id
  // link, so its line ends in a space.
  EXPECT_EQ(listed,
            "ACM0 /dev/ttyACM0 2341:0043 [Arduino (www.arduino.cc)] [] [75830333238351F0E191] \n"
            "USB0 /dev/ttyUSB0 0403:6001 [FTDI] [FT232R USB UART] [A50285BI] " +
                ftdiLink + "\n");
}

TEST(PortList, AMachineWithoutUsbListsItsSerialPortsByShortName) {
  TempDir dir("sysfs");
  ASSERT_TRUE(dir.made());
  makeTree(dir.path(),
           {
               // Two ports found by the firmware tables (pnp).
               {"devices/pnp0/00:01/subsystem", "../../../bus/pnp", nullptr},
               {"devices/pnp0/00:01/driver", "../../../bus/pnp/drivers/serial", nullptr},
               {"devices/pnp0/00:01/tty/ttyS0/device", "../../../00:01", nullptr},
               {"class/tty/ttyS0", "../../devices/pnp0/00:01/tty/ttyS0", nullptr},
               {"devices/pnp0/00:02/subsystem", "../../../bus/pnp", nullptr},
               {"devices/pnp0/00:02/driver", "../../../bus/pnp/drivers/serial", nullptr},
               {"devices/pnp0/00:02/tty/ttyS10/device", "../../../00:02", nullptr},
               {"class/tty/ttyS10", "../../devices/pnp0/00:02/tty/ttyS10", nullptr},
               {"devices/pnp0/00:03/subsystem", "../../../bus/pnp", nullptr},
               {"devices/pnp0/00:03/driver", "../../../bus/pnp/drivers/serial", nullptr},
               {"devices/pnp0/00:03/tty/ttyS2/device", "../../../00:03", nullptr},
               {"class/tty/ttyS2", "../../devices/pnp0/00:03/tty/ttyS2", nullptr},
               {"devices/virtual/tty/ptmx/dev", nullptr, "5:2"},
               {"class/tty/ptmx", "../../devices/virtual/tty/ptmx", nullptr},
           });
  // The by-id folder named here does not exist, which must not spoil the listing.
  const std::string listed = listOnFakeSysfs(dir.path(), (dir.path() / "no-by-id").string());
  if (skipped(listed)) GTEST_SKIP() << listed;
  // Sorted by number: as plain text "S10" would come before "S2".
  EXPECT_EQ(listed,
            "S0 /dev/ttyS0  [] [] [] \n"
            "S2 /dev/ttyS2  [] [] [] \n"
            "S10 /dev/ttyS10  [] [] [] \n");
}

}  // namespace
}  // namespace kestrion
