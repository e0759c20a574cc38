// The experiment runner inside the window logic, against a fake
// communication thread: the requests it posts, the answers it is given
// (late, dropped, abandoned, none, a lost port), and the set in force on the
// board at every ending.
#include "ui/board_experiment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "common/fake_form.h"
#include "common/window_doubles.h"
#include "link/notices.h"
#include "model/settings_fields.h"
#include "ui/window_logic.h"

namespace kestrion {
namespace {

// A plan of fixed steps, the next decided after each measurement as the
// Tuner does; it records what it was told.
struct ListPlan : ExperimentPlan {
  void begin(const regSettings_float& s) override {
    begun = true;
    inForce = s;
  }
  std::optional<ExperimentStep> pending() override {
    if (cancelled || failed || done >= steps.size()) return std::nullopt;
    return steps[done];
  }
  void measured(std::vector<StepSample> samples) override {
    received.push_back(samples.size());
    ++done;
  }
  void measureFailed() override { failed = true; }
  void cancel() override { cancelled = true; }
  void ended(const ExperimentEnding& e) override { endings.push_back(e); }

  std::vector<ExperimentStep> steps;
  std::size_t done = 0;
  bool begun = false, failed = false, cancelled = false;
  regSettings_float inForce = {};
  std::vector<std::size_t> received;
  std::vector<ExperimentEnding> endings;
};

regSettings_float aSet(float k) {
  regSettings_float s{};
  s.iRegul = REGUL_PSD;
  s.iW = 5;
  s.iTvz = 1.0f / 32;
  s.iK = k;
  s.iTi = 0.5f;
  return s;
}

class Runner : public ::testing::Test {
 protected:
  Runner() : logic(form, channel, box, files) {
    plan.steps = {{aSet(2), 40}, {aSet(3), 20}};
    logic.onTick(now);
    logic.onPosted({MSG_PORT_OPENED, 0, 0});
  }

  template <class T>
  static uintptr_t heapCopy(const T& value) {
    auto* block = static_cast<T*>(std::malloc(sizeof(T)));
    *block = value;
    return reinterpret_cast<uintptr_t>(block);
  }
  void idle(unsigned completed) { logic.onPosted({MSG_PROTO_IDLE, completed, 0}); }
  // The board's side of a whole write of the last set posted.
  void acknowledgeWrite() {
    logic.onPosted({MSG_REG_SET, 0, heapCopy(channel.sets.back())});
    idle(0x20);
  }
  void read(const regSettings_float& s) {
    logic.onPosted({MSG_REG_GET, 0, heapCopy(s)});
    idle(0x10);
  }
  // `count` samples of a measurement, in one buffer.
  void samples(unsigned count) {
    auto* block = static_cast<MeasData*>(std::calloc(MEAS_BUFF_LEN, sizeof(MeasData)));
    for (unsigned i = 0; i < count; ++i)
      block[i] = MeasData{2047, static_cast<uint8_t>(i), 2047, 850, false, true};
    logic.onPosted({MSG_MEAS_HT, reinterpret_cast<uintptr_t>(block), 0});
  }
  void measureAll() {
    samples(channel.counts.back());
    idle(0x60);
  }
  void dropped(unsigned request) { logic.onPosted({MSG_REQUEST_DROPPED, request, 0}); }
  void notice(Notice n) { logic.onPosted({MSG_MSGBOX, static_cast<uintptr_t>(n), 0}); }
  void advance(uint64_t ms) {
    now += ms;
    logic.onTick(now);
  }
  bool interferingDisabled() {
    for (int id : kInterferingControls)
      if (!form.disabled[id]) return false;
    return true;
  }
  bool interferingEnabled() {
    for (int id : kInterferingControls)
      if (form.disabled[id]) return false;
    return true;
  }
  const ExperimentEnding& ending() {
    EXPECT_EQ(plan.endings.size(), 1u);
    return plan.endings.back();
  }

  uint64_t now = 1000;
  test::FakeForm form;
  test::RequestLog channel;
  test::CountingBox box;
  test::NoTemporaryFiles files;
  MainWindowLogic logic;
  ListPlan plan;
  const regSettings_float inForce = aSet(1);
};

TEST_F(Runner, RunsEveryStepAndPutsTheSetInForceBack) {
  ASSERT_TRUE(logic.experiment().start(plan, inForce));
  EXPECT_TRUE(interferingDisabled());
  EXPECT_EQ(plan.inForce.iK, 1);
  for (int step = 0; step < 2; ++step) {
    acknowledgeWrite();
    measureAll();
  }
  // The write-back is the third write; the run lasts until it is answered.
  ASSERT_EQ(channel.sets.size(), 3u);
  EXPECT_TRUE(sameSettings(channel.sets[2], inForce));
  EXPECT_TRUE(logic.experiment().running());
  acknowledgeWrite();
  EXPECT_FALSE(logic.experiment().running());
  EXPECT_EQ(channel.ids, (std::vector<unsigned>{MSG_REG_SET, MSG_MEAS_HT, MSG_REG_SET, MSG_MEAS_HT,
                                                MSG_REG_SET}));
  EXPECT_EQ(channel.counts, (std::vector<unsigned>{40, 20}));
  EXPECT_EQ(plan.received, (std::vector<std::size_t>{40, 20}));
  EXPECT_EQ(ending().stop, ExperimentStop::Done);
  EXPECT_EQ(ending().restore, RestoreState::InForceBack);
  EXPECT_EQ(ending().restoreText, "The set in force is back on the board");
  EXPECT_TRUE(interferingEnabled());
  // Every measurement is one of the panel's runs, like Get H(t)'s.
  EXPECT_EQ(logic.panel().runs().runs().size(), 2u);
  // The form shows the set in force again.
  EXPECT_EQ(form.texts[ID_K], "1");
}

TEST_F(Runner, ALongSearchAfterAMeasurementIsNotTheBoardsSilence) {
  // The plan's search runs inside measured() on the UI thread: seconds on a
  // slow machine, with no tick in between. The next write's time-out counts
  // from the first tick after it, not from the tick before the search.
  ASSERT_TRUE(logic.experiment().start(plan, inForce));
  acknowledgeWrite();
  measureAll();
  ASSERT_EQ(channel.sets.size(), 2u) << "the second step's write";
  advance(kNoAnswerMs + 1000);  // the first tick after a long search
  EXPECT_EQ(channel.sets.size(), 2u) << "no write-back yet: the write is still awaited";
  acknowledgeWrite();
  measureAll();
  acknowledgeWrite();  // the write-back
  EXPECT_FALSE(logic.experiment().running());
  EXPECT_EQ(ending().stop, ExperimentStop::Done);
  EXPECT_EQ(plan.received, (std::vector<std::size_t>{40, 20}));
}

TEST_F(Runner, WithoutAKnownSetLoadsTheBoardsFirst) {
  ASSERT_TRUE(logic.experiment().start(plan, std::nullopt));
  ASSERT_EQ(channel.ids, std::vector<unsigned>{MSG_REG_GET});
  EXPECT_FALSE(plan.begun);
  read(inForce);
  EXPECT_TRUE(plan.begun);
  EXPECT_EQ(plan.inForce.iK, 1);
  ASSERT_EQ(channel.sets.size(), 1u);
  EXPECT_EQ(channel.sets[0].iK, 2);
  EXPECT_FALSE(logic.experiment().start(plan, inForce)) << "one run at a time";
}

// Stop in the middle of a measurement: the write-back meets the protocol
// still measuring, gives way to a reset and goes again after it.
TEST_F(Runner, StopDuringAMeasurementWritesBackOverTheReset) {
  ASSERT_TRUE(logic.experiment().start(plan, inForce));
  acknowledgeWrite();
  samples(10);
  logic.experiment().stop();
  EXPECT_TRUE(plan.cancelled);
  ASSERT_EQ(channel.sets.size(), 2u);
  dropped(MSG_REG_SET);
  idle(0x60);
  ASSERT_EQ(channel.sets.size(), 3u) << "sent again once the reset is acknowledged";
  EXPECT_TRUE(sameSettings(channel.sets[2], inForce));
  acknowledgeWrite();
  EXPECT_EQ(ending().stop, ExperimentStop::Stopped);
  EXPECT_EQ(ending().restore, RestoreState::InForceBack);
  EXPECT_TRUE(interferingEnabled());
}

// Answers that come late, dropped requests, abandoned writes, silence, a
// lost port: each ends the run with the set in force back, or says why not.
enum class Fault {
  LateAnswers,
  DroppedOnce,
  DroppedTwice,
  Abandoned,
  Silent,
  Incomplete,
  PortLost
};

struct FaultCase {
  Fault fault;
  ExperimentStop stop;
  RestoreState restore;
  const char* text;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << static_cast<int>(c.fault);
}

class RunnerFaults : public Runner, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(RunnerFaults, EndWithTheSetInForceBackOrSayWhy) {
  const FaultCase& c = GetParam();
  ASSERT_TRUE(logic.experiment().start(plan, inForce));
  switch (c.fault) {
    case Fault::LateAnswers:  // just inside the time-out each
      plan.steps.pop_back();
      advance(kNoAnswerMs - 250);
      acknowledgeWrite();
      advance(kNoAnswerMs - 250);
      measureAll();
      break;
    case Fault::DroppedOnce:
      plan.steps.pop_back();
      dropped(MSG_REG_SET);
      idle(0x60);
      acknowledgeWrite();
      measureAll();
      break;
    case Fault::DroppedTwice:
      dropped(MSG_REG_SET);
      idle(0x60);
      dropped(MSG_REG_SET);
      break;
    case Fault::Abandoned:
      logic.onPosted({MSG_REG_SET, 0, heapCopy(channel.sets.back())});
      idle(0x60);
      break;
    case Fault::Silent:
      advance(kNoAnswerMs);
      break;
    case Fault::Incomplete:
      acknowledgeWrite();
      samples(30);
      idle(0x60);
      break;
    case Fault::PortLost:
      acknowledgeWrite();
      samples(5);
      notice(Notice::PortLost);
      break;
  }
  if (c.restore == RestoreState::InForceBack) {
    ASSERT_TRUE(logic.experiment().running());
    EXPECT_TRUE(sameSettings(channel.sets.back(), inForce));
    acknowledgeWrite();
  }
  ASSERT_FALSE(logic.experiment().running());
  EXPECT_EQ(ending().stop, c.stop);
  EXPECT_EQ(ending().restore, c.restore);
  EXPECT_EQ(ending().restoreText, c.text);
  EXPECT_TRUE(interferingEnabled());
  if (c.stop != ExperimentStop::Done && c.stop != ExperimentStop::PortLost) {
    EXPECT_TRUE(plan.failed);
  }
}

constexpr const char* kBack = "The set in force is back on the board";
INSTANTIATE_TEST_SUITE_P(
    Paths, RunnerFaults,
    ::testing::Values(
        FaultCase{Fault::LateAnswers, ExperimentStop::Done, RestoreState::InForceBack, kBack},
        FaultCase{Fault::DroppedOnce, ExperimentStop::Done, RestoreState::InForceBack, kBack},
        FaultCase{Fault::DroppedTwice, ExperimentStop::RequestFailed, RestoreState::InForceBack,
                  kBack},
        FaultCase{Fault::Abandoned, ExperimentStop::RequestFailed, RestoreState::InForceBack,
                  kBack},
        FaultCase{Fault::Silent, ExperimentStop::NoAnswer, RestoreState::InForceBack, kBack},
        FaultCase{Fault::Incomplete, ExperimentStop::RequestFailed, RestoreState::InForceBack,
                  kBack},
        FaultCase{Fault::PortLost, ExperimentStop::PortLost, RestoreState::PortLost,
                  "The port is gone: the board may still hold K=2 Ti=0.5 Td=0 (the last set "
                  "sent), not the set in force"}));

TEST_F(Runner, AWriteBackWithoutAnswerSaysTheBoardMayHoldTheExperiment) {
  ASSERT_TRUE(logic.experiment().start(plan, inForce));
  acknowledgeWrite();
  advance(kNoAnswerMs + 40 * 1000 / 32);  // the measurement never came
  ASSERT_TRUE(logic.experiment().running());
  ASSERT_EQ(channel.sets.size(), 2u);
  advance(kNoAnswerMs);  // nor the write-back's answer
  EXPECT_FALSE(logic.experiment().running());
  EXPECT_EQ(ending().restore, RestoreState::WriteBackFailed);
  EXPECT_EQ(ending().restoreText,
            "The write-back failed: the board may still hold K=2 Ti=0.5 Td=0 (the last set "
            "sent), not the set in force");
}

// A close waits for the write-back: the front end asks again on its timer.
TEST_F(Runner, TheClosingWindowWritesTheSetBackBeforeItCloses) {
  ASSERT_TRUE(logic.experiment().start(plan, inForce));
  acknowledgeWrite();
  EXPECT_FALSE(logic.mayClose());
  ASSERT_EQ(channel.sets.size(), 2u);
  EXPECT_TRUE(sameSettings(channel.sets[1], inForce));
  EXPECT_FALSE(logic.mayClose()) << "asked again: the write-back still runs";
  EXPECT_EQ(channel.sets.size(), 2u) << "and is not sent twice";
  acknowledgeWrite();
  EXPECT_TRUE(logic.mayClose());
  EXPECT_EQ(ending().stop, ExperimentStop::WindowClosing);
  EXPECT_EQ(ending().restore, RestoreState::InForceBack);
}

TEST_F(Runner, ALoadThatFailsEndsWithNothingSent) {
  channel.refuse = true;
  ASSERT_TRUE(logic.experiment().start(plan, std::nullopt));
  EXPECT_FALSE(logic.experiment().running());
  EXPECT_EQ(ending().stop, ExperimentStop::RequestFailed);
  EXPECT_EQ(ending().restore, RestoreState::Untouched);
  EXPECT_EQ(ending().restoreText, "");
  EXPECT_TRUE(interferingEnabled());
}

TEST_F(Runner, TheButtonsThatWouldInterferePostNothingWhileItRuns) {
  form.fillSettings("1");
  ASSERT_TRUE(logic.experiment().start(plan, inForce));
  const std::size_t posted = channel.ids.size();
  for (unsigned id : {ID_SET_REGULATOR, ID_LOAD_REGULATOR, ID_GET_HT, ID_OPEN_PORT})
    logic.OnBtnClick(id);
  EXPECT_EQ(channel.ids.size(), posted);
}

}  // namespace
}  // namespace kestrion
