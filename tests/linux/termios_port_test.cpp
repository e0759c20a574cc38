// The tty driver against a scripted pseudo-terminal: the line it sets up,
// raw bytes both ways, the read's three ways to complete, hang-up, and the
// write's bound. Time bounds are one-sided or generous, for loaded machines.
#include "linux/termios_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <numeric>
#include <thread>

#include "linux/serial_line.h"
#include "pty_fixture.h"

namespace kestrion {
namespace {

using test::Bytes;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class TermiosPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(pty.master, 0);
    ASSERT_EQ(pty.alias, "BRD0");
    port.attach(&host);
  }

  void open() { ASSERT_EQ(port.RS232Open("BRD0"), 0); }

  // Sleeps as the communication thread does until the pending read has
  // completed; false if it has not after `limit`.
  bool awaitCompletion(milliseconds limit = milliseconds(5000)) {
    const auto end = Clock::now() + limit;
    while (!port.readSignalled()) {
      if (Clock::now() > end) return false;
      const WaitSource s = port.waitSource();
      pollfd p{static_cast<int>(s.handle), POLLIN, 0};
      poll(&p, 1, s.dueInMs < 0 ? 50 : s.dueInMs);
    }
    return true;
  }

  // Completes reads until `count` bytes have arrived; the size of each read.
  std::vector<size_t> readChunks(size_t count) {
    std::vector<size_t> sizes;
    while (host.received.size() < count && sizes.size() < 100) {
      const size_t before = host.received.size();
      if (!awaitCompletion()) break;
      EXPECT_EQ(port.RS232Read(), 0);
      sizes.push_back(host.received.size() - before);
    }
    return sizes;
  }

  test::ScriptedPty pty;
  test::RecordingHost host;
  TermiosPort port{pty.folder};
};

Bytes everyByteValue() {
  Bytes all(256);
  std::iota(all.begin(), all.end(), 0);
  return all;
}

TEST_F(TermiosPortTest, OpensTheLineRawAt56000Baud8N1) {
  open();
  EXPECT_EQ(port.RS232CheckInit(), 0);
  // The master side reads the slave's settings.
  EXPECT_EQ(lineRate(pty.master), 56000);
  termios t{};
  ASSERT_EQ(tcgetattr(pty.master, &t), 0);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(t.c_cflag & (PARENB | CSTOPB | CRTSCTS));
  EXPECT_TRUE(t.c_cflag & CLOCAL);
  EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
  EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP));
  EXPECT_FALSE(t.c_oflag & OPOST);
  EXPECT_TRUE(host.notices.empty());
}

TEST_F(TermiosPortTest, EveryByteValueCrossesUnchangedBothWays) {
  open();
  const Bytes all = everyByteValue();
  ASSERT_EQ(port.RS232Write(all.data(), all.size()), 0);
  std::this_thread::sleep_for(milliseconds(20));
  EXPECT_EQ(pty.drain(), all);

  port.RS232StartReadEvent();
  pty.send(all);
  readChunks(all.size());
  EXPECT_EQ(host.received, all);
}

TEST_F(TermiosPortTest, ASilentLineCompletesEachReadEmptyAfter420ms) {
  open();
  const auto start = Clock::now();
  port.RS232StartReadEvent();
  ASSERT_TRUE(awaitCompletion());
  EXPECT_GE(Clock::now() - start, milliseconds(420));
  EXPECT_EQ(port.RS232Read(), 0);
  EXPECT_TRUE(host.received.empty());
  // The next read is pending again, with the whole time-out ahead of it.
  EXPECT_FALSE(port.readSignalled());
  const WaitSource s = port.waitSource();
  EXPECT_GE(s.handle, 0);
  EXPECT_GT(s.dueInMs, 300);
  EXPECT_LE(s.dueInMs, 420);
}

TEST_F(TermiosPortTest, AReadEnds20msAfterItsLastByte) {
  open();
  port.RS232StartReadEvent();
  const auto issued = Clock::now();
  pty.send({1, 2, 3, 4, 5});
  const auto sent = Clock::now();
  ASSERT_TRUE(awaitCompletion());
  const auto done = Clock::now();
  EXPECT_GE(done - sent, milliseconds(20));
  // Well before the 420 ms that a read without the gap rule would take.
  EXPECT_LT(done - issued, milliseconds(400));
  EXPECT_EQ(port.RS232Read(), 0);
  EXPECT_EQ(host.received, (Bytes{1, 2, 3, 4, 5}));
}

TEST_F(TermiosPortTest, WhileBytesArriveTheWaitIsBoundByTheGap) {
  open();
  port.RS232StartReadEvent();
  pty.send({7});
  // Let the byte be collected, then look at what the thread would sleep for.
  std::this_thread::sleep_for(milliseconds(2));
  if (!port.readSignalled()) {
    const WaitSource s = port.waitSource();
    EXPECT_LE(s.dueInMs, 20);
  }
}

// A board sends a byte at a time and the driver looks at the line only once
// a gap: a pause longer than the gap still ends the read (no read holds
// bytes from both sides of it), bytes 2 ms apart stay together, and no read
// ends sooner than the gap after its last byte.
TEST_F(TermiosPortTest, PacedBytesKeepTheGapRuleThoughTheLineIsLookedAtOnceAGap) {
  open();
  port.RS232StartReadEvent();
  Clock::time_point lastSent;
  std::thread board([&] {
    for (uint8_t burst = 0; burst < 2; ++burst) {
      for (uint8_t i = 0; i < 6; ++i) {
        pty.send({static_cast<uint8_t>(10 * burst + i)});
        lastSent = Clock::now();
        std::this_thread::sleep_for(milliseconds(2));
      }
      if (burst == 0) std::this_thread::sleep_for(milliseconds(150));
    }
  });
  std::vector<Bytes> reads;
  Clock::time_point lastEnd;
  while (host.received.size() < 12 && reads.size() < 12) {
    const size_t before = host.received.size();
    if (!awaitCompletion()) break;
    lastEnd = Clock::now();
    EXPECT_EQ(port.RS232Read(), 0);
    reads.emplace_back(host.received.begin() + static_cast<long>(before), host.received.end());
  }
  board.join();
  EXPECT_EQ(host.received, (Bytes{0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15}));
  for (const Bytes& read : reads)
    if (!read.empty()) EXPECT_EQ(read.front() < 10, read.back() < 10) << "a read across the pause";
  // A machine busy enough to hold the board up for a gap splits a burst;
  // two reads is the rule's result otherwise.
  EXPECT_LE(reads.size(), 4u);
  EXPECT_GE(lastEnd - lastSent, milliseconds(TermiosPort::READ_GAP_MS));
}

TEST_F(TermiosPortTest, AReadEndsOn32BytesAndTheRestComeWithTheNext) {
  open();
  port.RS232StartReadEvent();
  Bytes forty(40);
  std::iota(forty.begin(), forty.end(), 100);
  pty.send(forty);
  EXPECT_EQ(readChunks(forty.size()), (std::vector<size_t>{32, 8}));
  EXPECT_EQ(host.received, forty);
}

TEST_F(TermiosPortTest, ABurstOf100BytesArrivesWholeAndInOrder) {
  open();
  port.RS232StartReadEvent();
  Bytes burst(100);
  std::iota(burst.begin(), burst.end(), 0);
  pty.send(burst);
  readChunks(burst.size());
  EXPECT_EQ(host.received, burst);
}

TEST_F(TermiosPortTest, BytesWaitingAtIssueAreHandedOnBeforeTheNextReadIsPending) {
  open();
  Bytes seventy(70);
  std::iota(seventy.begin(), seventy.end(), 1);
  pty.send(seventy);
  std::this_thread::sleep_for(milliseconds(20));
  port.RS232StartReadEvent();
  // Two reads filled at once; the last six bytes wait in the pending read.
  EXPECT_EQ(host.received, Bytes(seventy.begin(), seventy.begin() + 64));
  readChunks(seventy.size());
  EXPECT_EQ(host.received, seventy);
}

TEST_F(TermiosPortTest, AHangUpFailsTheReadOnceAndLeavesNothingToWaitOn) {
  open();
  port.RS232StartReadEvent();
  pty.closeMaster();
  ASSERT_TRUE(awaitCompletion());
  EXPECT_EQ(port.RS232Read(), 1);
  EXPECT_GE(host.readFailures, 1);
  // No read is pending: nothing signals, and no descriptor would wake a wait.
  EXPECT_FALSE(port.readSignalled());
  EXPECT_EQ(port.waitSource().handle, -1);
  const Bytes frame{0xAA, 0xAA, 0xAA, 0x00, 0x60, 0x60, 0x60, 0x55};
  EXPECT_EQ(port.RS232Write(frame.data(), frame.size()), 1);
  port.RS232Close();
  EXPECT_EQ(port.RS232CheckInit(), 1);
}

TEST_F(TermiosPortTest, OpensAgainOnANewPseudoTerminalAfterTheOldOneWentAway) {
  open();
  port.RS232StartReadEvent();
  pty.closeMaster();
  ASSERT_TRUE(awaitCompletion());
  EXPECT_EQ(port.RS232Read(), 1);
  port.RS232Close();
  pty.reopen();
  ASSERT_EQ(pty.alias, "BRD0");
  open();
  port.RS232StartReadEvent();
  pty.send({0x55});
  readChunks(1);
  EXPECT_EQ(host.received, Bytes{0x55});
}

TEST_F(TermiosPortTest, OpenFailsWhenOpenUnknownOrInUse) {
  EXPECT_EQ(port.RS232Open("BRD7"), 1);
  EXPECT_EQ(port.lastOpenError(), OpenError::NoSuchDevice);
  EXPECT_EQ(port.RS232Open("../BRD0"), 1);
  EXPECT_EQ(port.lastOpenError(), OpenError::NoSuchDevice);
  EXPECT_EQ(port.RS232CheckInit(), 1);
  open();
  EXPECT_EQ(port.lastOpenError(), OpenError::None);
  EXPECT_EQ(port.RS232Open("BRD0"), 1);
  EXPECT_EQ(port.RS232CheckInit(), 0);

  TermiosPort other(pty.folder);
  test::RecordingHost otherHost;
  other.attach(&otherHost);
  EXPECT_EQ(other.RS232Open("BRD0"), 1);
  EXPECT_EQ(other.lastOpenError(), OpenError::HeldByOther);
  port.RS232Close();
  EXPECT_EQ(other.RS232Open("BRD0"), 0);
  EXPECT_TRUE(host.notices.empty());
}

// The tty's exclusive mode as a new open of it sees it: 1 or 0, or -1 when
// the open itself is refused (as exclusive mode refuses all but root).
int ttyExclusive(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  int exclusive = -1;
  if (ioctl(fd, TIOCGEXCL, &exclusive) != 0) exclusive = -1;
  close(fd);
  return exclusive;
}

TEST_F(TermiosPortTest, CloseGivesTheTtyUpForEveryone) {
  // The exclusive mode belongs to the tty and outlives the close while the
  // board keeps its side open; left set, it would refuse every later open
  // of the port by anyone but root, a second run of the program included.
  open();
  EXPECT_NE(ttyExclusive(pty.slavePath), 0);
  port.RS232Close();
  EXPECT_EQ(ttyExclusive(pty.slavePath), 0);
}

TEST_F(TermiosPortTest, CloseLetsAWrittenFrameGoOutInsteadOfDroppingIt) {
  // In packet mode the master hears of every flush of the output queue: a
  // flush at close would drop a frame RS232Write had reported as written
  // while a real line was still sending it.
  open();
  int on = 1;
  ASSERT_EQ(ioctl(pty.master, TIOCPKT, &on), 0);
  const Bytes frame{0xAA, 0xAA, 0xAA, 0x00, 0x60, 0x60, 0x60, 0x55};
  ASSERT_EQ(port.RS232Write(frame.data(), frame.size()), 0);
  port.RS232Close();
  Bytes data;
  bool flushed = false;
  uint8_t packet[64];
  for (ssize_t n; (n = read(pty.master, packet, sizeof packet)) > 0;) {
    if (packet[0] == TIOCPKT_DATA)
      data.insert(data.end(), packet + 1, packet + n);
    else
      flushed = flushed || (packet[0] & TIOCPKT_FLUSHWRITE) != 0;
  }
  EXPECT_EQ(data, frame);
  EXPECT_FALSE(flushed);
}

TEST_F(TermiosPortTest, ADeviceThatIsNoTtyGivesTheGetNoticeAndStaysClosed) {
  ASSERT_TRUE(pty.board.create(pty.folder, "/dev/null"));
  ASSERT_EQ(pty.board.name(), "BRD0");
  EXPECT_EQ(port.RS232Open("BRD0"), 1);
  EXPECT_EQ(host.notices, std::vector<std::string>{"Can't get COM port DCB structure\n"});
  EXPECT_EQ(port.lastOpenError(), OpenError::NotSerial);
  EXPECT_EQ(port.RS232CheckInit(), 1);
  EXPECT_EQ(port.openProblem(), PortProblem::NotASerialDevice);
}

TEST_F(TermiosPortTest, ADeviceTheUserMayNotOpenSaysSo) {
  if (geteuid() == 0) GTEST_SKIP() << "root opens any file";
  // The pty is this user's own: taking every permission away from it makes
  // a serial device the user may not open.
  struct stat st;
  ASSERT_EQ(stat(pty.slavePath.c_str(), &st), 0);
  ASSERT_EQ(chmod(pty.slavePath.c_str(), 0), 0);
  EXPECT_EQ(port.RS232Open("BRD0"), 1);
  EXPECT_EQ(port.lastOpenError(), OpenError::PermissionDenied);
  chmod(pty.slavePath.c_str(), st.st_mode & 07777);
}

TEST_F(TermiosPortTest, AWriteOnAStalledLineEndsWithinItsBound) {
  // A second descriptor fills the pty's output while nobody reads the master.
  const int filler = ::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(filler, 0);
  open();
  // The kernel moves written bytes on to the master's side in the
  // background, freeing room again; full is when a pause frees none.
  const Bytes block(4096, 0x42);
  for (int quietRounds = 0, round = 0; quietRounds < 3 && round < 1000; ++round) {
    bool accepted = false;
    while (write(filler, block.data(), block.size()) > 0) accepted = true;
    quietRounds = accepted ? 0 : quietRounds + 1;
    std::this_thread::sleep_for(milliseconds(20));
  }
  const Bytes frame{0xAA, 0xAA, 0xAA, 0x00, 0x10, 0x10, 0x10, 0x55};
  const auto start = Clock::now();
  // Cut short by the time-out, which counts as written.
  EXPECT_EQ(port.RS232Write(frame.data(), frame.size()), 0);
  const auto took = Clock::now() - start;
  EXPECT_GE(took, milliseconds(10 * 8 + 100));
  EXPECT_LT(took, milliseconds(5000));
  close(filler);
}

TEST_F(TermiosPortTest, NothingWorksOnAClosedPort) {
  const Bytes frame{0x55};
  EXPECT_EQ(port.RS232Write(frame.data(), frame.size()), 1);
  EXPECT_EQ(port.RS232Read(), 1);
  EXPECT_EQ(port.RS232SetRateTimeouts(), 1);
  EXPECT_FALSE(port.readSignalled());
  port.RS232StartReadEvent();
  EXPECT_EQ(host.readFailures, 1);
  port.RS232Close();
  port.RS232Close();
}

}  // namespace
}  // namespace kestrion
