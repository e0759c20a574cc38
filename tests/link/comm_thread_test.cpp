// The communication thread's body, run on the test's own thread against a
// scripted queue and a fake port that carries the real codec's bytes to a
// scripted board.
#include "link/comm_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "common/board_script.h"

namespace kestrion {
namespace {

using test::answerAsBoard;
using test::BytePipe;
using test::decodeFrames;
using test::Frame;
using test::ScriptedBoard;
using test::WindowChannel;

constexpr intptr_t kPortFd = 42;

// A port whose open results and read failures are scripted. Written bytes go
// to a scripted board, which reads them when the thread next looks at the
// port; its answers complete the pending read.
class FakeSerial : public SerialPort {
 public:
  void attach(SerialHost* host) override { host_ = host; }
  int RS232Open(const char* aName) override {
    openCalls.emplace_back(aName);
    if (open_) return 1;
    int result = 0;
    if (!openResults.empty()) {
      result = openResults.front();
      openResults.erase(openResults.begin());
    }
    open_ = result == 0;
    return result;
  }
  void RS232StartReadEvent() override {
    if (failNextIssue) {
      failNextIssue = false;
      host_->readFailed();
    }
  }
  int RS232Read() override {
    if (!open_) return 1;
    if (failNextCompletion) {
      failNextCompletion = false;
      return 1;
    }
    for (uint8_t b : fromBoard.read(32)) host_->min_rx_byte(b);
    RS232StartReadEvent();
    return 0;
  }
  int RS232Write(const unsigned char* lpBuf, unsigned long dwToWrite) override {
    if (!open_) return 1;
    toBoard.write(lpBuf, dwToWrite);
    writes.emplace_back(lpBuf, lpBuf + dwToWrite);
    return 0;
  }
  void RS232Close() override {
    if (open_) ++closes;
    open_ = false;
  }
  int RS232CheckInit() override { return open_ ? 0 : 1; }
  int RS232SetRateTimeouts() override { return 0; }
  OpenError lastOpenError() const override { return openError; }
  bool readSignalled() override {
    if (!open_) return false;
    board.step();
    return failNextCompletion || !fromBoard.empty();
  }
  WaitSource waitSource() override { return {open_ ? kPortFd : -1, readDueInMs}; }

  // Every frame the thread wrote, decoded.
  std::vector<Frame> sentFrames() const {
    std::vector<Frame> out;
    for (const auto& w : writes)
      for (const Frame& f : decodeFrames(w)) out.push_back(f);
    return out;
  }
  bool isOpen() const { return open_; }

  std::vector<int> openResults;            // consumed one per open; 0 when none left
  OpenError openError = OpenError::Other;  // what a failed open reports
  std::vector<std::string> openCalls;
  int closes = 0;
  bool failNextIssue = false;
  bool failNextCompletion = false;
  int readDueInMs = -1;
  std::vector<std::vector<uint8_t>> writes;
  BytePipe toBoard, fromBoard;
  ScriptedBoard board{toBoard, fromBoard};

 private:
  SerialHost* host_ = nullptr;
  bool open_ = false;
};

// A queue driven by a script: each wait runs the next step, which may act on
// the world, queues its messages, and returns its result. A script that runs
// out ends the thread, so that a fault cannot hang the test.
class FakeQueue : public CommQueue {
 public:
  struct Step {
    WaitResult result = WaitResult::Input;
    std::vector<Message> arrive;
    std::function<void()> before;
  };
  struct WaitCall {
    intptr_t handle;
    int timeoutMs;
  };

  ~FakeQueue() {
    for (const Message& m : queued_) releasePayload(Direction::ToComm, m);
    for (const Step& s : script)
      for (const Message& m : s.arrive) releasePayload(Direction::ToComm, m);
  }
  bool take(Message& out) override {
    if (queued_.empty()) return false;
    out = queued_.front();
    queued_.pop_front();
    return true;
  }
  WaitResult wait(intptr_t handle, int timeoutMs) override {
    waits.push_back({handle, timeoutMs});
    if (script.empty()) {
      ++overran;
      queued_.push_back({WM_DESTROY_ID, 0, 0});
      return WaitResult::Input;
    }
    Step s = std::move(script.front());
    script.pop_front();
    if (s.before) s.before();
    queued_.insert(queued_.end(), s.arrive.begin(), s.arrive.end());
    return s.result;
  }

  std::deque<Step> script;
  std::vector<WaitCall> waits;
  int overran = 0;

 private:
  std::deque<Message> queued_;
};

Message openPort(const char* name) {
  auto* block = static_cast<char*>(std::calloc(8, 1));
  std::strncpy(block, name, 6);
  return {MSG_OPEN_PORT, 0, reinterpret_cast<uintptr_t>(block)};
}
Message regSet(const regSettings_float& values) {
  auto* block = static_cast<regSettings_float*>(std::calloc(1, sizeof(regSettings_float)));
  *block = values;
  return {MSG_REG_SET, 0, reinterpret_cast<uintptr_t>(block)};
}
Message request(unsigned id, uintptr_t lParam = 0) {
  return {id, 0, lParam};
}
const Message kDestroy{WM_DESTROY_ID, 0, 0};

const Frame kResetFrame{0, 0x60, {}};
const Frame kReadRequest{0, 0x10, {}};

class CommThreadTest : public ::testing::Test {
 protected:
  void run(std::initializer_list<FakeQueue::Step> steps) {
    queue.script.assign(steps.begin(), steps.end());
    thread.communicationThread();
    EXPECT_EQ(queue.overran, 0) << "the script did not end the thread";
    EXPECT_FALSE(port.isOpen()) << "the port is closed on the way out";
  }
  static FakeQueue::Step input(std::vector<Message> arrive) {
    return {WaitResult::Input, std::move(arrive), nullptr};
  }

  FakeSerial port;
  FakeQueue queue;
  WindowChannel toUi;
  CommThread thread{port, queue, toUi};
};

TEST_F(CommThreadTest, ClosedPortAnswersEveryRequestWithTheNoticeAndTouchesNoPort) {
  run({input({request(MSG_REG_GET), regSet({}), request(MSG_MEAS_HT, 300), request(0x800B),
              request(MSG_WAKE), request(0x8014)}),
       input({kDestroy})});
  EXPECT_EQ(toUi.notices(), std::vector<std::string>(4, TXT_PORT_CLOSED));
  EXPECT_EQ(toUi.ids(), std::vector<unsigned>(4, MSG_MSGBOX)) << "no MSG_REG_SET result";
  EXPECT_TRUE(port.openCalls.empty());
  for (const auto& w : queue.waits) {
    EXPECT_EQ(w.handle, -1);
    EXPECT_EQ(w.timeoutMs, -1) << "the closed-port loop blocks";
  }
}

TEST_F(CommThreadTest, OpenPassesKeepClosedPortRulesAndTheSameNameAgainChangesNothing) {
  run({input({openPort("A"), request(MSG_REG_GET)}),
       input({openPort("A"), request(MSG_REG_GET, 1)}),  // neither acts
       input({kDestroy, request(MSG_REG_GET)})});
  EXPECT_EQ(port.openCalls, (std::vector<std::string>{"A"}));
  EXPECT_EQ(port.closes, 1) << "only on the way out";
  EXPECT_EQ(toUi.notices(), (std::vector<std::string>{TXT_PORT_CLOSED}));
  // The open is told once its pass is over, after the pass's own notices;
  // the same name again is not a new open.
  EXPECT_EQ(toUi.ids(), (std::vector<unsigned>{MSG_MSGBOX, MSG_PORT_OPENED}));
  EXPECT_EQ(toUi.codes(), (std::vector<Notice>{Notice::PortClosed}));
  // The request behind WM_DESTROY is still taken in that pass.
  EXPECT_EQ(port.sentFrames(), std::vector<Frame>{kReadRequest});
  ASSERT_EQ(queue.waits.size(), 3u);
  EXPECT_EQ(queue.waits[1].handle, kPortFd);
  EXPECT_GT(queue.waits[1].timeoutMs, 0);
  EXPECT_LE(queue.waits[1].timeoutMs, 300);
}

TEST_F(CommThreadTest, AnotherNameClosesThePortEndsItsExchangeAndOpensTheNewOne) {
  run({input({openPort("A"), openPort("B")}),  // also within the pass that opened A
       input({request(MSG_MEAS_HT, 5)}),       // the board stays silent: busy
       input({openPort("C"), request(MSG_REG_GET)}), input({kDestroy})});
  EXPECT_EQ(port.openCalls, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(port.closes, 3);
  EXPECT_TRUE(toUi.notices().empty());
  // One notice for the pass that opened A and then B, one for the switch to C.
  EXPECT_EQ(toUi.ids(), (std::vector<unsigned>{MSG_PORT_OPENED, MSG_PORT_OPENED}));
  // The measurement on B ended with it: C's read goes out at once, no reset.
  EXPECT_EQ(port.sentFrames(), (std::vector<Frame>{{0, 0x31, {5}}, kReadRequest}));
}

TEST_F(CommThreadTest, ASwitchToAPortThatFailsLeavesNoPortOpen) {
  port.openResults = {0, 1};
  run({input({openPort("A")}), input({openPort("B"), request(MSG_REG_GET)}),
       input({request(MSG_REG_GET)}), input({kDestroy})});
  EXPECT_EQ(toUi.codes(),
            (std::vector<Notice>{Notice::OpenFailed, Notice::PortClosed, Notice::PortClosed}));
  EXPECT_EQ(toUi.ids(),
            (std::vector<unsigned>{MSG_PORT_OPENED, MSG_MSGBOX, MSG_MSGBOX, MSG_MSGBOX}))
      << "no notice of an open for the failed switch";
  EXPECT_TRUE(port.sentFrames().empty());
  ASSERT_EQ(queue.waits.size(), 4u);
  EXPECT_EQ(queue.waits[2].timeoutMs, -1) << "back in the blocking closed-port loop";
}

TEST_F(CommThreadTest, FailedOpenLeavesThePortClosedForAnotherTry) {
  port.openResults = {1};
  run({input({openPort("X")}), input({request(MSG_REG_GET)}), input({openPort("Y")}),
       input({request(MSG_REG_GET)}), input({kDestroy})});
  EXPECT_EQ(toUi.notices(), (std::vector<std::string>{TXT_OPEN_FAILED, TXT_PORT_CLOSED}));
  EXPECT_EQ(toUi.ids(), (std::vector<unsigned>{MSG_MSGBOX, MSG_MSGBOX, MSG_PORT_OPENED}))
      << "a failed open is not told as opened";
  EXPECT_EQ(toUi.codes(), (std::vector<Notice>{Notice::OpenFailed, Notice::PortClosed}));
  EXPECT_EQ(port.sentFrames(), std::vector<Frame>{kReadRequest});
}

TEST_F(CommThreadTest, AFailedOpenCarriesTheDriversReasonBesideItsCode) {
  port.openResults = {1};
  port.openError = OpenError::HeldByOther;
  run({input({openPort("X")}), input({kDestroy})});
  ASSERT_EQ(toUi.messages.size(), 1u);
  EXPECT_EQ(toUi.notices(), std::vector<std::string>{TXT_OPEN_FAILED}) << "the box's text as ever";
  EXPECT_EQ(noticeCode(toUi.messages[0].wParam), Notice::OpenFailed);
  EXPECT_EQ(noticeOpenError(toUi.messages[0].wParam), OpenError::HeldByOther);
}

TEST_F(CommThreadTest, ReadRoundTripPostsTheSettingsAndThenIdle) {
  port.board.respond = answerAsBoard;
  run({input({openPort("A")}), input({request(MSG_REG_GET)}), input({kDestroy})});
  EXPECT_EQ(port.sentFrames(),
            (std::vector<Frame>{kReadRequest, {1, 0x71, {0x17}}, {2, 0x71, {0x17}}}));
  EXPECT_EQ(toUi.ids(), (std::vector<unsigned>{MSG_PORT_OPENED, MSG_REG_GET, MSG_PROTO_IDLE}));
}

TEST_F(CommThreadTest, SetPostsTheValuesAsSentBeforeTheFirstFrame) {
  regSettings_float typed{};
  typed.iRegul = REGUL_PSD;
  typed.iW = 100.0f;     // far beyond what the board carries
  typed.iTvz = 0.0123f;  // between two steps of 1/256
  typed.iK = 1000.0f;
  typed.iTi = 2.0f;
  typed.iFltr = 2;
  Message set = regSet(typed);

  regSettings_float expected = typed;
  regSettings_frac frac{};
  Settings_float2frac(&frac, &expected);
  packet packets[2] = {};
  SettingsImage().regCreatRegSetBuff(packets, &frac);
  Settings_frac2float2(&expected, &frac);

  size_t writesAtResult = SIZE_MAX;
  toUi.onPost = [&](const Message& m) {
    if (m.id == MSG_REG_SET) writesAtResult = port.writes.size();
  };
  port.board.respond = answerAsBoard;
  run({input({openPort("A")}), input({set}), input({kDestroy})});

  ASSERT_EQ(toUi.ids(), (std::vector<unsigned>{MSG_PORT_OPENED, MSG_REG_SET, MSG_PROTO_IDLE}));
  EXPECT_EQ(toUi.messages[1].lParam, set.lParam) << "the request's own block comes back";
  EXPECT_EQ(writesAtResult, 0u);
  const auto* back = reinterpret_cast<const regSettings_float*>(toUi.messages[1].lParam);
  EXPECT_EQ(back->iW, expected.iW);
  EXPECT_EQ(back->iK, expected.iK);
  EXPECT_EQ(back->iTi, expected.iTi);
  EXPECT_EQ(back->iTvz, expected.iTvz);
  EXPECT_NE(back->iW, typed.iW) << "the clamp shows in the result";
  EXPECT_NE(back->iTvz, typed.iTvz) << "so does the quantisation";
  const std::vector<Frame> wire = {
      {0, packets[0].iControl, {packets[0].iData, packets[0].iData + 7}},
      {1, packets[1].iControl, {packets[1].iData, packets[1].iData + 7}}};
  EXPECT_EQ(port.sentFrames(), wire);
}

TEST_F(CommThreadTest, MeasurementCountGoesOutAsItsLowByte) {
  struct Row {
    uintptr_t typed;
    std::vector<Frame> requests;
    size_t samplePosts;
  };
  const Row rows[] = {{300, {{0, 0x31, {44}}}, 44}, {256, {{0, 0x31, {0}}}, 0}, {0, {}, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.typed);
    FakeSerial port;
    FakeQueue queue;
    WindowChannel toUi;
    CommThread thread{port, queue, toUi};
    port.board.respond = answerAsBoard;
    queue.script = {input({openPort("A")}), input({request(MSG_MEAS_HT, r.typed)}),
                    input({kDestroy})};
    thread.communicationThread();

    std::vector<Frame> expected = r.requests;
    if (!expected.empty()) expected.push_back(kResetFrame);  // after the end marker
    EXPECT_EQ(port.sentFrames(), expected);
    std::vector<unsigned> posts(r.samplePosts + (expected.empty() ? 0 : 1), MSG_MEAS_HT);
    posts.insert(posts.begin(), MSG_PORT_OPENED);
    if (!expected.empty()) posts.push_back(MSG_PROTO_IDLE);
    EXPECT_EQ(toUi.ids(), posts);
  }
}

// Short samples and the posts that carry them.
class WaitingSamples : public CommThreadTest {
 protected:
  // The board answers a measurement with a full sample and `shorts` short
  // ones, and never with the end marker.
  void answerMeasurementWith(uint8_t shorts) {
    port.board.respond = [shorts](const Frame& f, ScriptedBoard& board) {
      if (f.control != 0x31) return;
      board.send(0, 0x35, test::fullSample(100, 200, 300));
      for (uint8_t id = 1; id <= shorts; ++id) board.send(id, 0x32, {0x01, 0x20});
    };
  }
  // One post for the full sample, then one whose buffer holds ids 0 to
  // `count` - 1.
  void expectASecondPostHolding(int count, const char* why) {
    ASSERT_EQ(toUi.ids(), (std::vector<unsigned>{MSG_PORT_OPENED, MSG_MEAS_HT, MSG_MEAS_HT}))
        << why;
    const auto* copy = reinterpret_cast<const MeasData*>(toUi.messages[2].wParam);
    for (int i = 0; i < count; ++i) EXPECT_TRUE(copy[i].iReceived) << i;
  }
};

// A measurement whose end marker never comes: once the line has been quiet
// for a wait, the short samples that came after the last full one are posted.
TEST_F(WaitingSamples, AQuietLineInAMeasurementPostsTheShortSamplesThatWait) {
  answerMeasurementWith(2);
  run({input({openPort("A")}),
       input({request(MSG_MEAS_HT, 3)}),
       {WaitResult::Timeout, {}, nullptr},
       {WaitResult::Timeout, {}, nullptr},
       input({kDestroy})});
  expectASecondPostHolding(3, "one at the first quiet wait, none at the second");
}

// A settled output sends short samples only: those that have waited
// half a second are posted as they come, not at the end.
TEST_F(WaitingSamples, ShortSamplesThatWaitedAWhileArePostedWhileTheStreamGoesOn) {
  answerMeasurementWith(1);
  const auto laterShort = [this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(550));
    port.board.send(2, 0x32, {0x01, 0x30});
  };
  run({input({openPort("A")}),
       input({request(MSG_MEAS_HT, 5)}),
       {WaitResult::Input, {}, laterShort},
       input({kDestroy})});
  expectASecondPostHolding(3, "one for the short samples that waited");
}

TEST_F(CommThreadTest, BusyProtocolReplacesEachRequestByAResetAndFreesItsPayload) {
  regSettings_float values{};
  values.iRegul = REGUL_PSD;
  run({input({openPort("A")}), input({request(MSG_MEAS_HT, 5)}),  // the board stays silent
       input({regSet(values), openPort("A"), request(MSG_REG_GET)}), input({kDestroy})});
  // The open of the same port is no request to the board: no reset for it.
  EXPECT_EQ(port.sentFrames(), (std::vector<Frame>{{0, 0x31, {5}}, kResetFrame, kResetFrame}));
  // No result and no notice box: only word of each dropped request.
  EXPECT_EQ(toUi.ids(),
            (std::vector<unsigned>{MSG_PORT_OPENED, MSG_REQUEST_DROPPED, MSG_REQUEST_DROPPED}));
  std::vector<uintptr_t> dropped;
  for (const Message& m : toUi.messages)
    if (m.id == MSG_REQUEST_DROPPED) dropped.push_back(m.wParam);
  EXPECT_EQ(dropped, (std::vector<uintptr_t>{MSG_REG_SET, MSG_REG_GET}));
  EXPECT_EQ(port.openCalls.size(), 1u);
}

TEST_F(CommThreadTest, StrayFrameResetsAndTheNextCommandRecoversOnceAcknowledged) {
  port.board.send(2, 0x17, {1, 2, 3, 4, 5, 6, 7});  // waiting when the port opens
  auto ackResets = [&] {
    port.board.respond = [](const Frame& f, ScriptedBoard& b) {
      if (f.control == 0x60) b.send(0, 0x71, {0x60});
    };
  };
  run({input({openPort("A")}),
       input({request(MSG_REG_GET)}),
       {WaitResult::Input, {request(MSG_REG_GET)}, ackResets},
       input({request(MSG_REG_GET)}),
       input({kDestroy})});
  EXPECT_EQ(port.sentFrames(),
            (std::vector<Frame>{kResetFrame, kResetFrame, kResetFrame, kReadRequest}));
  EXPECT_EQ(toUi.ids(), (std::vector<unsigned>{MSG_PORT_OPENED, MSG_REQUEST_DROPPED,
                                               MSG_REQUEST_DROPPED, MSG_PROTO_IDLE}))
      << "the two requests that met the reset are told as dropped";
}

// How the line goes away while the port is open.
enum class Loss { CompletionFails, NextReadCannotBeIssued };

void PrintTo(Loss loss, std::ostream* os) {
  *os << (loss == Loss::CompletionFails ? "completion fails" : "next read cannot be issued");
}

class PortLossTest : public CommThreadTest, public ::testing::WithParamInterface<Loss> {};

TEST_P(PortLossTest, ClosesReportsResetsTheProtocolAndReopens) {
  auto pullTheLine = [&] {
    if (GetParam() == Loss::CompletionFails) {
      port.failNextCompletion = true;
    } else {
      port.failNextIssue = true;
      const uint8_t noise = 0;
      port.fromBoard.write(&noise, 1);
    }
  };
  run({input({openPort("A")}),
       input({request(MSG_MEAS_HT, 3)}),  // silent board: busy
       {WaitResult::Timeout, {}, pullTheLine},
       input({request(MSG_REG_GET)}),
       input({openPort("B")}),
       input({request(MSG_REG_GET)}),
       input({kDestroy})});

  EXPECT_EQ(toUi.notices(), (std::vector<std::string>{TXT_PORT_LOST, TXT_PORT_CLOSED}));
  EXPECT_EQ(toUi.codes(), (std::vector<Notice>{Notice::PortLost, Notice::PortClosed}));
  EXPECT_EQ(port.openCalls, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(port.closes, 2);
  // Idle again after the loss: the read goes out instead of a reset.
  EXPECT_EQ(port.sentFrames(), (std::vector<Frame>{{0, 0x31, {3}}, kReadRequest}));
  ASSERT_EQ(queue.waits.size(), 7u) << "no extra wait: the thread never spins on the lost line";
  EXPECT_EQ(queue.waits[3].timeoutMs, -1) << "back in the blocking closed-port loop";
}

INSTANTIATE_TEST_SUITE_P(Kinds, PortLossTest,
                         ::testing::Values(Loss::CompletionFails, Loss::NextReadCannotBeIssued));

TEST_F(CommThreadTest, FirstReadThatCannotBeIssuedIsAPortLoss) {
  port.failNextIssue = true;
  run({input({openPort("A"), request(MSG_REG_GET)}), input({openPort("B")}),
       input({request(MSG_REG_GET)}), input({kDestroy})});
  EXPECT_EQ(toUi.notices(), (std::vector<std::string>{TXT_PORT_LOST, TXT_PORT_CLOSED}));
  EXPECT_EQ(toUi.ids(), (std::vector<unsigned>{MSG_MSGBOX, MSG_MSGBOX, MSG_PORT_OPENED}))
      << "a port lost at its open is not told as opened";
  EXPECT_EQ(port.sentFrames(), std::vector<Frame>{kReadRequest});
}

TEST_F(CommThreadTest, AReadDueSoonerShortensTheWait) {
  port.readDueInMs = 20;
  run({input({openPort("A")}), {WaitResult::Timeout, {}, nullptr}, input({kDestroy})});
  ASSERT_EQ(queue.waits.size(), 3u);
  EXPECT_EQ(queue.waits[1].timeoutMs, 20);
  EXPECT_EQ(queue.waits[2].timeoutMs, 20);
}

TEST_F(CommThreadTest, FailedWaitsAreReportedAndTheLoopGoesOn) {
  run({input({openPort("A")}),
       {WaitResult::Failed, {}, nullptr},
       {WaitResult::FailedInvalidHandle, {}, nullptr},
       input({request(MSG_REG_GET)}),
       input({kDestroy})});
  EXPECT_EQ(toUi.notices(), (std::vector<std::string>{TXT_WAIT_FAILED, TXT_WAIT_INVALID}));
  EXPECT_EQ(toUi.codes(), (std::vector<Notice>{Notice::WaitFailed, Notice::WaitInvalidHandle}));
  EXPECT_EQ(port.sentFrames(), std::vector<Frame>{kReadRequest});
}

}  // namespace
}  // namespace kestrion
