// The search on the model: the emulated board's plant, limits that bind and
// limits no set can meet, and a refit from several closed-loop runs.
#include "tune/model_search.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/settings_fields.h"
#include "model/suggestion.h"
#include "sim/board_link.h"
#include "tune/plant_refit.h"

namespace kestrion {
namespace {

// The plant the emulated board runs.
const LagModel kBoardPlant{1.0, 0.5, 0.1, 0.0};

TEST(ModelSearch, FindsASetOnTheBoardsGridWithinTheLimitsBetterThanTheRules) {
  const regSettings_float current = sim::test::defaultFloat();
  SearchLimits limits;  // 5 %, Ms 1.6
  const Candidate c = searchOnModel(kBoardPlant, current, limits);
  ASSERT_TRUE(c.found);
  EXPECT_TRUE(sameSettings(asSent(c.set), c.set)) << "not on the board's grid";
  EXPECT_EQ(c.set.iW, current.iW);
  EXPECT_EQ(c.set.iTvz, current.iTvz);
  const Assessment a = assessSet(kBoardPlant, c.set, limits);
  EXPECT_TRUE(a.withinLimits);
  EXPECT_LE(*a.predicted.overshootPercent, 5.0);
  EXPECT_LE(a.robustness.ms, 1.6);
  EXPECT_DOUBLE_EQ(a.objective, *c.predicted.itae);

  // Better than the SIMC suggestion, and than the set in force.
  const Suggestion rules = suggestPsd(kBoardPlant, current);
  EXPECT_LT(*c.predicted.itae, assessSet(kBoardPlant, rules.asSent, limits).objective);
  EXPECT_LT(*c.predicted.itae, assessSet(kBoardPlant, asSent(current), limits).objective);

  // A tighter Ms costs ITAE, and is met.
  SearchLimits tight = limits;
  tight.maxMs = 1.4;
  const Candidate t = searchOnModel(kBoardPlant, current, tight);
  ASSERT_TRUE(t.found);
  EXPECT_LE(t.robustness.ms, 1.4);
  EXPECT_GE(*t.predicted.itae, *c.predicted.itae * 0.999);
}

TEST(ModelSearch, IaeIsMinimisedWhenAskedFor) {
  const regSettings_float current = sim::test::defaultFloat();
  SearchLimits itae, iae;
  iae.objective = TuneObjective::Iae;
  const Candidate byItae = searchOnModel(kBoardPlant, current, itae);
  const Candidate byIae = searchOnModel(kBoardPlant, current, iae);
  ASSERT_TRUE(byItae.found && byIae.found);
  // Each at least as good at its own figure, within what a search on the
  // board's grid can tell apart.
  EXPECT_LE(*byIae.predicted.iae, *byItae.predicted.iae * 1.01);
  EXPECT_LE(*byItae.predicted.itae, *byIae.predicted.itae * 1.01);
}

TEST(ModelSearch, NoSetMeetsLimitsNoLoopCanMeet) {
  SearchLimits limits;
  limits.maxMs = 0.9;  // |S| reaches 1 where L is small
  EXPECT_FALSE(searchOnModel(kBoardPlant, sim::test::defaultFloat(), limits).found);
  EXPECT_FALSE(searchOnModel({-1.0, 0.5, 0.1, 0}, sim::test::defaultFloat(), {}).found);
}

TEST(PlantRefit, RecoversThePlantFromSeveralClosedLoopRuns) {
  const LagModel truth{1.4, 0.6, 0.08, 0.07};
  regSettings_float set = sim::test::defaultFloat();
  std::vector<std::vector<StepSample>> runs;
  for (double k : {1.0, 2.5}) {
    regSettings_float s = psdSet(set, k, 0.7, 0.05);
    runs.push_back(predictStep(truth, s, 128).samples);
  }
  const double period = 1.0 / 32;
  const LagModel start{1.0, 0.4, 0.2, 0.0};
  const LagModel fit = refitPlant(start, runs, period);
  EXPECT_LT(runsSquaredError(fit, runs, period), 1e-6 * runsSquaredError(start, runs, period));
  EXPECT_NEAR(fit.gain, truth.gain, 0.01 * truth.gain);
  EXPECT_NEAR(fit.tau1, truth.tau1, 0.01 * truth.tau1);
}

}  // namespace
}  // namespace kestrion
