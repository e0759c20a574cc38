// The tuner: on the in-process emulated board from its default set, and on
// simulated plants that change under it, fail, or run away.
#include "tune/tuner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "model/sampling_period.h"
#include "model/suggestion.h"
#include "sim/board_link.h"
#include "tune/plant_refit.h"

namespace kestrion {
namespace {

using sim::test::BoardLink;

// Each measurement on a fresh board, as `kestrion-cli` sets and measures.
bool measureOnBoard(const regSettings_float& set, unsigned samples, std::vector<StepSample>& out) {
  BoardLink link;
  sim::test::configure(link, set);
  out = sim::test::inVolts(sim::test::measure(link, static_cast<uint8_t>(samples)));
  return out.size() == samples;
}

// A board whose plant is `plants[k]` for its k-th experiment (the last one
// for every later experiment), without converters.
struct ModelBoard {
  std::vector<LagModel> plants;
  std::vector<regSettings_float> sent;
  bool operator()(const regSettings_float& set, unsigned samples, std::vector<StepSample>& out) {
    const LagModel& plant = plants[std::min(sent.size(), plants.size() - 1)];
    sent.push_back(set);
    out = predictStep(plant, set, samples).samples;
    return true;
  }
};

const LagModel kBoardPlant{1.0, 0.5, 0.1, 0.0};

TEST(Tuner, OnTheEmulatedBoardAFewShortExperimentsReachTheModelsBest) {
  TuneOptions options;  // 5 %, Ms 1.6, 4 experiments
  unsigned before = 0, after = 0;
  const TuneResult r = runTuner(
      sim::test::defaultFloat(), options, measureOnBoard, nullptr,
      [&before](unsigned number, unsigned budget, const Experiment& e) {
        EXPECT_EQ(number, ++before);
        EXPECT_EQ(budget, 4u);
        EXPECT_FALSE(e.measured);
      },
      [&after](unsigned number, unsigned, const Experiment& e) {
        EXPECT_EQ(number, ++after);
        EXPECT_TRUE(e.measured);
      });
  ASSERT_EQ(r.error, TuneError::None) << tuneErrorText(r);
  EXPECT_EQ(r.stop, TuneStop::Agreed);
  ASSERT_GE(r.experiments.size(), 2u);
  EXPECT_LE(r.experiments.size(), 4u);
  EXPECT_EQ(before, r.experiments.size());
  EXPECT_EQ(after, r.experiments.size());
  EXPECT_EQ(r.experiments[0].kind, ExperimentKind::Identification);
  EXPECT_EQ(r.experiments[0].samples, 255u);
  EXPECT_LE(r.boardSeconds, 30.0);

  const double T = boardSamplingPeriod(sim::test::defaultFloat());
  double seconds = 0;
  for (const Experiment& e : r.experiments) {
    seconds += e.seconds;
    EXPECT_EQ(e.data.size(), e.samples);
    if (e.kind != ExperimentKind::Confirmation) continue;
    // As long as four predicted settling times, at least 32 samples.
    const double wanted = std::ceil(4 * *e.predicted->settlingTime / T);
    EXPECT_EQ(e.samples, static_cast<unsigned>(std::clamp(wanted, 32.0, 256.0)));
    EXPECT_LT(e.samples, 255u);
    EXPECT_LE(e.robustness->ms, 1.6);
    EXPECT_LE(*e.predicted->overshootPercent, 5.0);
  }
  EXPECT_DOUBLE_EQ(r.boardSeconds, seconds);

  ASSERT_TRUE(r.best);
  const Experiment& best = r.experiments[*r.best];
  EXPECT_LE(*best.mismatchPercent, 2.0);
  EXPECT_LE(*best.metrics.overshootPercent, 5.0);
  // Within 5 % of the best the plant allows under the limits.
  const Candidate optimum = searchOnModel(kBoardPlant, sim::test::defaultFloat(), options.limits);
  ASSERT_TRUE(optimum.found);
  const StepMetrics over =
      analyseStep(predictStep(kBoardPlant, optimum.set, best.samples).samples, best.samples, T);
  EXPECT_LE(*best.metrics.itae, 1.05 * *over.itae);
  // Far better than the set in force.
  EXPECT_LT(*best.metrics.itae, *r.experiments[0].metrics.itae);
}

TEST(Tuner, SendsTheSetInForceAsTheFormWould) {
  // A P regulator: Ti 0 switches the integral off and must reach the board
  // as 0.
  regSettings_float p = sim::test::defaultFloat();
  p.iK = 2;
  p.iTi = 0;
  p.iTd = 0;
  std::vector<regSettings_float> sent;
  const auto recording = [&sent](const regSettings_float& set, unsigned samples,
                                 std::vector<StepSample>& out) {
    sent.push_back(set);
    return measureOnBoard(set, samples, out);
  };
  TuneOptions options;
  options.experiments = 1;
  const TuneResult r = runTuner(p, options, recording);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].iTi, 0.0f);
  EXPECT_EQ(sent[0].iK, 2.0f);
  EXPECT_EQ(r.error, TuneError::None) << tuneErrorText(r);
  EXPECT_EQ(r.stop, TuneStop::BudgetSpent);
  EXPECT_FALSE(r.best);  // the set in force is not a candidate
  EXPECT_NEAR(r.identification.model.tau1, 0.5, 0.025);
}

TEST(Tuner, APlantThatDiffersFromItsIdentificationIsFittedAgainFromEveryRun) {
  // The gain grows after the identification run: the first confirmation
  // disagrees, and the plant is fitted again to both runs before the next.
  ModelBoard board{{kBoardPlant, {1.5, 0.5, 0.1, 0.0}}, {}};
  const TuneResult r = runTuner(sim::test::defaultFloat(), {}, std::ref(board));
  ASSERT_EQ(r.error, TuneError::None) << tuneErrorText(r);
  ASSERT_GE(r.experiments.size(), 3u);
  EXPECT_GT(*r.experiments[1].mismatchPercent, 2.0);
  // The last model was fitted to every run before the last experiment, and
  // fits them better than the identified one.
  std::vector<std::vector<StepSample>> runs;
  for (std::size_t i = 0; i + 1 < r.experiments.size(); ++i) runs.push_back(r.experiments[i].data);
  const double T = boardSamplingPeriod(sim::test::defaultFloat());
  EXPECT_LT(runsSquaredError(r.model, runs, T), runsSquaredError(r.identification.model, runs, T));
  EXPECT_FALSE(r.experiments[2].set.iK == r.experiments[1].set.iK &&
               r.experiments[2].set.iTi == r.experiments[1].set.iTi);
  // Each set sent met the limits on the model it was chosen on.
  for (std::size_t i = 1; i < r.experiments.size(); ++i)
    EXPECT_LE(r.experiments[i].robustness->ms, 1.6);
}

TEST(Tuner, ARunawayConfirmationStopsTheRun) {
  // Four times the gain on the board: the confirmation overshoots far beyond
  // twice the limit; with some dead time as well it rings at the actuator's
  // limit.
  const struct {
    LagModel board;
    TuneStop stop;
  } cases[] = {{{4.0, 0.5, 0.1, 0.0}, TuneStop::OvershootTooHigh},
               {{4.0, 0.5, 0.1, 0.06}, TuneStop::ActuatorAtLimit}};
  for (const auto& c : cases) {
    ModelBoard board{{kBoardPlant, c.board}, {}};
    const TuneResult r = runTuner(sim::test::defaultFloat(), {}, std::ref(board));
    EXPECT_EQ(r.stop, c.stop) << tuneStopText(r.stop);
    EXPECT_EQ(r.experiments.size(), 2u);
    EXPECT_FALSE(r.best);
  }
}

TEST(Tuner, CancelStopsBeforeTheNextExperiment) {
  std::atomic<bool> cancel{false};
  ModelBoard board{{kBoardPlant, {1.5, 0.5, 0.1, 0.0}}, {}};
  const TuneResult r =
      runTuner(sim::test::defaultFloat(), {}, std::ref(board), &cancel, nullptr,
               [&cancel](unsigned number, unsigned, const Experiment&) { cancel = number == 2; });
  EXPECT_EQ(r.stop, TuneStop::Cancelled);
  EXPECT_EQ(r.experiments.size(), 2u);
  EXPECT_EQ(board.sent.size(), 2u);
}

TEST(Tuner, FailuresEndTheRunWithTheirReason) {
  const auto failing = [](const regSettings_float&, unsigned, std::vector<StepSample>&) {
    return false;
  };
  const TuneResult unreachable = runTuner(sim::test::defaultFloat(), {}, failing);
  EXPECT_EQ(unreachable.error, TuneError::MeasureFailed);
  EXPECT_EQ(unreachable.stop, TuneStop::Failed);
  EXPECT_TRUE(unreachable.experiments.empty());
  EXPECT_FALSE(unreachable.best);

  // A board that answers with a flat trace: nothing to identify.
  const auto flat = [](const regSettings_float&, unsigned samples, std::vector<StepSample>& out) {
    out.clear();
    for (unsigned k = 0; k < samples; ++k) out.push_back({k, 5, 0, 0});
    return true;
  };
  const TuneResult r = runTuner(sim::test::defaultFloat(), {}, flat);
  EXPECT_EQ(r.error, TuneError::IdentifyFailed);
  EXPECT_EQ(r.identification.error, IdentifyError::NoActuatorChange);
  EXPECT_STREQ(tuneErrorText(r), identifyErrorText(IdentifyError::NoActuatorChange));
  EXPECT_EQ(r.experiments.size(), 1u);

  // Limits no loop meets.
  TuneOptions impossible;
  impossible.limits.maxMs = 0.9;
  const TuneResult none = runTuner(sim::test::defaultFloat(), impossible, measureOnBoard);
  EXPECT_EQ(none.error, TuneError::NoSetWithinLimits);
  EXPECT_EQ(none.experiments.size(), 1u);
}

}  // namespace
}  // namespace kestrion
