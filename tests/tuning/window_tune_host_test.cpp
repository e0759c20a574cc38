// What the Tune dialog asks of the window, done through the window's logic:
// runs start from the set in force the panel knows, Put in form writes the
// boxes, Send goes out as Set regulator, and nothing is sent while another
// experiment runs.
#include "tuning/window_tune_host.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/fake_form.h"
#include "common/window_doubles.h"
#include "sim/board.h"

namespace kestrion {
namespace {

using test::CountingBox;
using test::FakeForm;
using test::NoTemporaryFiles;
using test::RequestLog;

regSettings_float defaultSet() {
  const regSettings_frac frac = sim::Board::defaultSettings();
  regSettings_float set{};
  Settings_frac2float2(&set, &frac);
  return set;
}

// One step of the set `step`; records what the runner told it.
struct OneStep final : ExperimentPlan {
  void begin(const regSettings_float& set) override { inForce = set; }
  std::optional<ExperimentStep> pending() override {
    if (done) return std::nullopt;
    return ExperimentStep{step, 32};
  }
  void measured(std::vector<StepSample>) override { done = true; }
  void measureFailed() override { done = true; }
  void cancel() override { done = true; }
  void ended(const ExperimentEnding& e) override { ending = e; }
  regSettings_float step = {};
  bool done = false;
  std::optional<regSettings_float> inForce;
  std::optional<ExperimentEnding> ending;
};

class WindowTuneHostTest : public ::testing::Test {
 protected:
  // The board's answer to Load regulator: the panel knows the set in force.
  void loaded(const regSettings_float& set) {
    auto* copy = static_cast<regSettings_float*>(std::calloc(1, sizeof set));
    *copy = set;
    logic.onPosted(Message{MSG_REG_GET, 0, reinterpret_cast<uintptr_t>(copy)});
  }

  FakeForm form;
  RequestLog log;
  CountingBox box;
  NoTemporaryFiles files;
  MainWindowLogic logic{form, log, box, files};
  WindowTuneHost host{logic, form};
  regSettings_float inForce = defaultSet();
};

TEST_F(WindowTuneHostTest, ARunStartsFromTheSetInForceThePanelKnows) {
  loaded(inForce);
  OneStep plan;
  plan.step = inForce;
  plan.step.iK = 5;
  ASSERT_TRUE(host.startExperiments(plan));
  ASSERT_TRUE(plan.inForce);
  EXPECT_EQ(plan.inForce->iK, inForce.iK);
  ASSERT_EQ(log.sets.size(), 1u) << "the step's set, with no Load first";
  EXPECT_EQ(log.sets[0].iK, 5.0f);
  EXPECT_FALSE(host.startExperiments(plan)) << "one run at a time";
  host.stopExperiments();
  EXPECT_TRUE(plan.done) << "cancelled";
  ASSERT_EQ(log.sets.size(), 2u);
  EXPECT_EQ(log.sets.back().iK, inForce.iK) << "the set in force goes back";
}

TEST_F(WindowTuneHostTest, PutInFormWritesTheBoxesAndSendGoesOutAsSetRegulator) {
  regSettings_float best = inForce;
  best.iRegul = REGUL_BPSD;
  best.iK = 10.484375f;
  best.iTi = 0.484375f;
  host.putInForm(best);
  EXPECT_EQ(form.texts[ID_TI], "0.484375");
  EXPECT_TRUE(form.checked[ID_BPSD]);
  EXPECT_TRUE(log.sets.empty()) << "Put in form sends nothing";

  ASSERT_TRUE(host.sendSettings(best));
  ASSERT_EQ(log.sets.size(), 1u);
  EXPECT_EQ(log.sets[0].iRegul, REGUL_BPSD);
  EXPECT_NEAR(log.sets[0].iK, best.iK, 1e-4);
  EXPECT_EQ(log.sets[0].iTi, best.iTi);
}

TEST_F(WindowTuneHostTest, SendSendsNothingWhileAnotherExperimentRuns) {
  OneStep plan;
  ASSERT_TRUE(host.startExperiments(plan));
  ASSERT_EQ(log.ids.back(), MSG_REG_GET) << "no set in force known: a Load first";
  form.texts[ID_K] = "3";
  regSettings_float best = inForce;
  best.iK = 9;
  EXPECT_FALSE(host.sendSettings(best));
  EXPECT_TRUE(log.sets.empty());
  EXPECT_EQ(form.texts[ID_K], "3") << "the form is left as it was";
}

}  // namespace
}  // namespace kestrion
