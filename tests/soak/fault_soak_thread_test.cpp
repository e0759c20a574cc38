// Fault soaks: the communication thread and the window logic against the
// emulated board in real time, in-process through a noisy line and on a
// pseudo-terminal, one case a fault. Every case ends the same way: the
// program still carries out a read and a whole measurement, the window was
// told exactly what the program tells, and every store the window built held
// only samples the board sent, unaltered. Leaks show under the sanitize
// preset. Counts grow with KESTRION_SOAK_SCALE (tools/soak-long).
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "link/comm_thread.h"
#include "linux/board_thread.h"
#include "linux/stack_fixture.h"
#include "linux/termios_port.h"
#include "noisy_line.h"
#include "soak_window.h"

namespace kestrion::soak {
namespace {

// The board runs this many times faster than real time, line included.
constexpr double kTimeScale = 8.0;
constexpr unsigned kMeasureStreamMs = 1000 / 32;  // a sample's period at scale 1

// The communication thread over a noisy line to the SIM board.
struct NoisyStack {
  NoisyStack(MessageChannel& toUi, unsigned oneIn)
      : sim(nullptr, kTimeScale), line(sim, oneIn, 20240611), thread(line, toComm, toUi) {
    worker = std::thread([this] { thread.communicationThread(); });
  }
  ~NoisyStack() {
    postOrRelease(toComm, Direction::ToComm, WM_DESTROY_ID, 0, 0);
    worker.join();
    toComm.close();
  }

  PosixQueue toComm{Direction::ToComm};
  sim::SimPort sim;
  NoisyLine line;
  CommThread thread;
  std::thread worker;
};

struct NoHost final : SerialHost {
  void min_rx_byte(uint8_t) override {}
  void notify(const char*) override {}
  void readFailed() override {}
};

// The settings a read of the board brings: its power-on image, unpacked.
regSettings_float boardSet() {
  const sim::Board board;
  regSettings_frac frac{};
  SettingsImage().regParsRegParseBuf(&frac, board.image());
  regSettings_float s{};
  Settings_frac2float2(&s, &frac);
  return s;
}

void expectBoardSet(const regSettings_float& got) {
  const regSettings_float want = boardSet();
  EXPECT_EQ(got.iRegul, want.iRegul);
  const float gotValues[] = {got.iW, got.iTvz,  got.iK,    got.iTi,      got.iTd,
                             got.iN, got.iBeta, got.iFltr, got.iAwindup, got.iHyst};
  const float wantValues[] = {want.iW, want.iTvz,  want.iK,    want.iTi,      want.iTd,
                              want.iN, want.iBeta, want.iFltr, want.iAwindup, want.iHyst};
  for (size_t i = 0; i < std::size(gotValues); ++i) EXPECT_EQ(gotValues[i], wantValues[i]) << i;
}

class FaultSoak;

struct SoakCase {
  const char* name;
  void (FaultSoak::*run)();
  bool noisy;  // samples may be lost on the way
};

void PrintTo(const SoakCase& c, std::ostream* os) {
  *os << c.name;
}

class FaultSoak : public test::StackTest, public ::testing::WithParamInterface<SoakCase> {
 public:
  void noisyLine();
  void silentMidMeasurement();
  void boardResets();
  void pulledAdapter();
  void portHeldElsewhere();
  void commandFlood();

 protected:
  void TearDown() override {
    noisy.reset();
    StackTest::TearDown();
    stopBoard();
  }

  void startNoisy(unsigned oneIn) {
    noisy = std::make_unique<NoisyStack>(window.queue, oneIn);
    window.connect(noisy->toComm);
    openAndLoad("SIM");
  }
  void startPtyStack() {
    stack = std::make_unique<PosixCommStack>(window.queue);
    ASSERT_EQ(stack->UiCreateThread(), 0);
    window.connect(stack->toComm());
  }
  void startBoard() {
    ASSERT_TRUE(board.start(aliasFolder, sim::BoardOptions{}, kTimeScale));
    ASSERT_EQ(board->alias(), "BRD0");
  }
  void stopBoard() { board.stop(); }
  Mark clickOpen(const char* name) {
    window.type(ID_PORT_NAME, name);
    return window.click(ID_OPEN_PORT);
  }
  // Opens the port, waits until the thread has it open, and loads the
  // board's set through it.
  void openAndLoad(const char* name) {
    const Mark opening = clickOpen(name);
    ASSERT_TRUE(window.pumpUntil([&] { return window.openedSince(opening); }, milliseconds(3000)))
        << "the port did not open";
    ASSERT_GT(load(), 0) << "the open port did not serve";
  }
  // The first notice not yet expected; it is expected from here on.
  std::string nextNotice() {
    const size_t n = expectedNotices.size();
    if (!window.pumpUntil([&] { return window.box.shown.size() > n; }, milliseconds(3000)))
      return "(none)";
    expectedNotices.push_back(window.box.shown[n]);
    return window.box.shown[n];
  }

  // Clicks `button` as a user does when nothing seems to happen, until
  // `done` holds after a click; returns the clicks it took, 0 when
  // `maxClicks` did not do it. A click that gave way to a reset is repeated once the board
  // has acknowledged the reset.
  int persist(unsigned button, bool (SoakWindow::*done)(Mark) const,
              unsigned long SoakWindow::*lastOfKind, milliseconds patience) {
    for (int attempt = 0; attempt < maxClicks; ++attempt) {
      const Mark mark = window.click(button);
      ++clicks;
      const auto carriedOut = [&] { return (window.*done)(mark); };
      const auto settled = [&] {
        return carriedOut() || window.gaveWaySince(mark, window.*lastOfKind);
      };
      if (!window.pumpUntil(settled, patience)) continue;
      // A result may trail the idle notice by a moment.
      if (window.pumpUntil(carriedOut, milliseconds(100))) return attempt + 1;
    }
    return 0;
  }
  int load() {
    return persist(ID_LOAD_REGULATOR, &SoakWindow::readSince, &SoakWindow::lastRead,
                   milliseconds(2000));
  }
  int measure(unsigned samples) {
    window.type(ID_SAMPLES, std::to_string(samples));
    const auto streaming = milliseconds(static_cast<long>(samples * kMeasureStreamMs / kTimeScale));
    return persist(ID_GET_HT, &SoakWindow::measuredSince, &SoakWindow::lastPost,
                   streaming + milliseconds(2000));
  }
  // Clicks "Get H(t)" until samples arrive.
  bool startStreaming() {
    for (int attempt = 0; attempt < 8; ++attempt) {
      const Mark mark = window.click(ID_GET_HT);
      ++clicks;
      const auto streaming = [&] { return window.posts >= mark.posts + 3; };
      window.pumpUntil([&] { return streaming() || window.gaveWaySince(mark, window.lastPost); },
                       milliseconds(1500));
      if (streaming()) return true;
    }
    return false;
  }
  unsigned stored() const { return window.logic->store.numMeasPoints; }
  bool storedAtLeast(unsigned n, milliseconds limit) {
    return window.pumpUntil([&] { return stored() >= n; }, limit);
  }
  unsigned long corruptedToHost() const { return noisy ? noisy->line.corruptedToHost.load() : 0; }

  // What every case must leave behind.
  void expectStillServing(bool noisyCase) {
    ASSERT_TRUE(load()) << "a read is no longer carried out";
    expectBoardSet(window.lastSettings);
    const unsigned long corruptedBefore = corruptedToHost();
    ASSERT_TRUE(measure(30)) << "a measurement is no longer carried out";
    if (noisyCase)
      EXPECT_GE(stored() + 2 * (corruptedToHost() - corruptedBefore), 30u);
    else
      EXPECT_EQ(stored(), 30u);
    EXPECT_EQ(window.firstStoreFault, "");
    EXPECT_GT(window.storeChecks, 0u);
    EXPECT_EQ(window.box.shown, expectedNotices);
  }
  void report(const char* what) {
    std::printf("[soak] %s: %lu clicks, %lu reads, %lu sets, %lu buffers checked, %s\n",
                GetParam().name, clicks, window.reads, window.sets, window.storeChecks, what);
  }

  SoakWindow window;
  std::unique_ptr<NoisyStack> noisy;
  test::BoardThread board;
  std::vector<std::string> expectedNotices;
  unsigned long clicks = 0;
  int maxClicks = 8;
  const int scale = soakScale();
};

// One byte in 100 flipped, both ways. A flipped byte loses at most its own
// frame and the one after it (an end byte turned header), never alters one.
void FaultSoak::noisyLine() {
  // About a third of the clicks meet a lost request, end marker or
  // acknowledgement, and the user has to click again.
  maxClicks = 40;
  startNoisy(100);
  unsigned long complete = 0;
  for (int round = 0; round < 10 * scale; ++round) {
    ASSERT_TRUE(load()) << round;
    expectBoardSet(window.lastSettings);
    const unsigned long before = corruptedToHost();
    ASSERT_TRUE(measure(60)) << round;
    EXPECT_GE(stored() + 2 * (corruptedToHost() - before), 60u) << round;
    complete += stored() == 60;
  }
  char what[160];
  std::snprintf(what, sizeof what,
                "%lu bytes to host (%lu flipped), %lu to board (%lu flipped), %lu whole "
                "measurements",
                noisy->line.bytesToHost.load(), noisy->line.corruptedToHost.load(),
                noisy->line.bytesToBoard.load(), noisy->line.corruptedToBoard.load(), complete);
  report(what);
}

// The board stops talking part-way through a measurement: clicks meanwhile
// go unanswered, with no notice box (the window hears that the request gave
// way to a reset); once it talks again the first click is a
// reset and the next one is carried out.
void FaultSoak::silentMidMeasurement() {
  startNoisy(0);
  for (int round = 0; round < 4 * scale; ++round) {
    window.type(ID_SAMPLES, "200");
    window.click(ID_GET_HT);
    ASSERT_TRUE(storedAtLeast(20, milliseconds(3000))) << round;
    noisy->line.requestFault({sim::Fault::Silent});
    window.pumpFor(milliseconds(200));  // what was already on the line
    const unsigned held = stored();
    const Mark quiet = window.click(ID_LOAD_REGULATOR);
    window.pumpFor(milliseconds(700));
    EXPECT_FALSE(window.answeredSince(quiet)) << round;
    EXPECT_TRUE(window.droppedSince(quiet)) << round;
    EXPECT_EQ(stored(), held);
    noisy->line.requestFault({});
    // The first click resets the protocol, the one after the reset's
    // acknowledgement is carried out.
    ASSERT_EQ(load(), 2) << round;
    expectBoardSet(window.lastSettings);
    EXPECT_EQ(stored(), held);  // the partial trace is kept
  }
  report("board silenced after 20 samples each round");
}

// A board that resets by itself says so with frames nobody asked for, here
// every 150 ms while it is idle; every request still goes through.
void FaultSoak::boardResets() {
  startNoisy(0);
  sim::BoardOptions stray{sim::Fault::StrayWhileIdle};
  stray.strayPeriodMs = static_cast<unsigned>(150 * kTimeScale);
  noisy->line.requestFault(stray);
  for (int round = 0; round < 6 * scale; ++round) {
    ASSERT_TRUE(load()) << round;
    expectBoardSet(window.lastSettings);
    ASSERT_TRUE(measure(40)) << round;
    EXPECT_EQ(stored(), 40u) << round;
  }
  char what[80];
  std::snprintf(what, sizeof what, "%lu reset frames sent", noisy->line.resetFramesSent.load());
  report(what);
}

// The pseudo-terminal vanishes under the open port in mid-measurement; the
// user is told, requests meet the closed port, the trace stays, and the
// board plugged in again opens and serves.
void FaultSoak::pulledAdapter() {
  startPtyStack();
  for (int round = 0; round < 3 * scale; ++round) {
    startBoard();
    ASSERT_NO_FATAL_FAILURE(openAndLoad("BRD0")) << round;
    window.type(ID_SAMPLES, "200");
    window.click(ID_GET_HT);
    ASSERT_TRUE(storedAtLeast(15, milliseconds(3000))) << round;
    stopBoard();
    EXPECT_EQ(nextNotice(), TXT_PORT_LOST) << round;
    const unsigned held = stored();
    window.click(ID_LOAD_REGULATOR);
    EXPECT_EQ(nextNotice(), TXT_PORT_CLOSED) << round;
    EXPECT_EQ(stored(), held);
  }
  startBoard();
  openAndLoad("BRD0");
  report("adapter pulled in mid-measurement each round");
}

// Another holder of the tty keeps the program out, with the notice, until
// it lets go; the program's own open then keeps the other out.
void FaultSoak::portHeldElsewhere() {
  startBoard();
  startPtyStack();
  NoHost host;
  TermiosPort other(aliasFolder);
  other.attach(&host);
  ASSERT_EQ(other.RS232Open("BRD0"), 0);
  for (int round = 0; round < 5 * scale; ++round) {
    clickOpen("BRD0");
    EXPECT_EQ(nextNotice(), TXT_OPEN_FAILED) << round;
    window.click(ID_LOAD_REGULATOR);
    EXPECT_EQ(nextNotice(), TXT_PORT_CLOSED) << round;
  }
  other.RS232Close();
  ASSERT_NO_FATAL_FAILURE(openAndLoad("BRD0"));
  EXPECT_EQ(other.RS232Open("BRD0"), 1);
  report("opens refused while held");
}

// Bursts of every command while a measurement streams: each gives way to a
// reset or is carried out, nothing is lost or leaked, nothing is told.
void FaultSoak::commandFlood() {
  startNoisy(0);
  ASSERT_TRUE(load());  // the form now shows the board's set, for the sets
  const unsigned buttons[] = {ID_LOAD_REGULATOR, ID_SET_REGULATOR, ID_GET_HT, ID_OPEN_PORT};
  const unsigned long commands = 2000ul * static_cast<unsigned long>(scale);
  unsigned long sent = 0, bursts = 0;
  window.type(ID_SAMPLES, "200");
  while (sent < commands) {
    bursts += startStreaming();
    for (int i = 0; i < 100; ++i, ++sent) {
      window.click(buttons[i % 4]);
      if (i % 10 == 9) window.pumpUntil([] { return true; }, milliseconds(0));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  clicks += sent;
  window.pumpFor(milliseconds(500));
  EXPECT_LE(load(), 2);  // at most one reset away from serving
  char what[120];
  std::snprintf(what, sizeof what,
                "%lu commands, %lu bursts into a streaming measurement, %lu resets", sent, bursts,
                noisy->line.resetFramesSent.load());
  report(what);
  EXPECT_EQ(bursts * 100, sent);  // every burst met a streaming measurement
}

TEST_P(FaultSoak, KeepsServingTellsTheUserAndKeepsTheTrace) {
  (this->*GetParam().run)();
  if (HasFatalFailure()) return;
  expectStillServing(GetParam().noisy);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultSoak,
    ::testing::Values(SoakCase{"NoisyLine", &FaultSoak::noisyLine, true},
                      SoakCase{"SilentMidMeasurement", &FaultSoak::silentMidMeasurement, false},
                      SoakCase{"BoardResets", &FaultSoak::boardResets, false},
                      SoakCase{"PulledAdapter", &FaultSoak::pulledAdapter, false},
                      SoakCase{"PortHeldElsewhere", &FaultSoak::portHeldElsewhere, false},
                      SoakCase{"CommandFlood", &FaultSoak::commandFlood, false}),
    [](const ::testing::TestParamInfo<SoakCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrion::soak
