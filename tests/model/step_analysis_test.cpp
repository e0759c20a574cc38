// Step-response figures on short series worked out by hand.
#include "model/step_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kestrion {
namespace {

constexpr double kTol = 1e-9;

// Samples numbered 0, 1, 2, ... with a constant setpoint and actuator.
std::vector<StepSample> series(const std::vector<double>& y, double w, double u = 0) {
  std::vector<StepSample> out;
  for (unsigned k = 0; k < y.size(); ++k) out.push_back({k, w, y[k], u});
  return out;
}

TEST(StepAnalysis, CleanFirstOrder) {
  // T = 0.1 s, W = 5, Y = 0 1 3 4 4.5 4.8 4.95 5: y0 0, yf 5, step 5.
  std::vector<StepSample> x = series({0, 1, 3, 4, 4.5, 4.8, 4.95, 5}, 5);
  const double u[] = {12, -12, 11.89, 3, 1, 0.5, 0.2, 0.1};
  for (unsigned k = 0; k < x.size(); ++k) x[k].u = u[k];
  const StepMetrics m = analyseStep(x, 8, 0.1);
  EXPECT_FALSE(m.timesInSamples);
  ASSERT_TRUE(m.stepDefined);
  EXPECT_NEAR(*m.step, 5, kTol);
  // 10 % = 0.5, between (0, 0) and (0.1, 1): 0.05 s. 90 % = 4.5, reached at
  // sample 4 itself, on the segment from (0.3, 4): 0.3 + 0.5/0.5·0.1 = 0.4.
  EXPECT_NEAR(*m.riseTime, 0.35, kTol);
  // Band ±0.1: last outside is sample 5 (4.8); back in at 4.9 on the way to
  // (0.6, 4.95): 0.5 + 0.1/0.15·0.1.
  EXPECT_NEAR(*m.settlingTime, 0.5 + 0.1 / 0.15 * 0.1, kTol);
  EXPECT_NEAR(*m.overshootPercent, 0, kTol);
  EXPECT_NEAR(*m.undershootPercent, 0, kTol);
  EXPECT_NEAR(*m.peak, 5, kTol);
  EXPECT_NEAR(*m.peakTime, 0.7, kTol);
  EXPECT_NEAR(*m.steadyStateError, 0, kTol);
  EXPECT_NEAR(*m.steadyStateErrorPercent, 0, kTol);
  // e = 5 4 2 1 0.5 0.2 0.05 0: Σ|e| = 12.75, Σe² = 46.2925,
  // Σ t|e| = 0.1·4 + 0.2·2 + 0.3·1 + 0.4·0.5 + 0.5·0.2 + 0.6·0.05 = 1.43.
  EXPECT_NEAR(*m.iae, 1.275, kTol);
  EXPECT_NEAR(*m.ise, 4.62925, kTol);
  EXPECT_NEAR(*m.itae, 0.143, kTol);
  // |U| ≥ 11.9 V: 12 and −12, not 11.89: 2 of 8.
  EXPECT_NEAR(*m.atLimitPercent, 25, kTol);
  EXPECT_EQ(m.received, 8u);
  EXPECT_EQ(m.requested, 8u);
  EXPECT_TRUE(m.missingIds.empty());
}

TEST(StepAnalysis, OvershootingSecondOrder) {
  // T = 0.5 s, W = 4, Y = 0 2 4.4 4.2 3.9 4: step 4.
  const StepMetrics m = analyseStep(series({0, 2, 4.4, 4.2, 3.9, 4}, 4), 6, 0.5);
  // 10 % = 0.4 on (0, 0)-(0.5, 2): 0.1. 90 % = 3.6 on (0.5, 2)-(1, 4.4):
  // 0.5 + 1.6/2.4·0.5.
  EXPECT_NEAR(*m.riseTime, 0.5 + 1.6 / 2.4 * 0.5 - 0.1, kTol);
  // Peak 4.4 at 1 s: 0.4 above yf, 10 % of 4.
  EXPECT_NEAR(*m.overshootPercent, 10, kTol);
  EXPECT_NEAR(*m.peak, 4.4, kTol);
  EXPECT_NEAR(*m.peakTime, 1.0, kTol);
  // Band ±0.08: the last outside is 3.9 at 2 s, below; back in at 3.92 on
  // the way to (2.5, 4): 2 + 0.02/0.1·0.5 = 2.1.
  EXPECT_NEAR(*m.settlingTime, 2.1, kTol);
  // e = 4 2 −0.4 −0.2 0.1 0: Σ|e| = 6.7.
  EXPECT_NEAR(*m.iae, 3.35, kTol);
}

TEST(StepAnalysis, FallingStepInSamplesWithoutPeriod) {
  // T unknown, W = 1, Y = 5 5.2 2 0.8 1 1: step −4, s = −1.
  const StepMetrics m = analyseStep(series({5, 5.2, 2, 0.8, 1, 1}, 1), 6, std::nullopt);
  EXPECT_TRUE(m.timesInSamples);
  EXPECT_NEAR(*m.step, -4, kTol);
  // 10 % level 4.6, first reached on (1, 5.2)-(2, 2): 1 + 0.6/3.2. 90 % level
  // 1.4 on (2, 2)-(3, 0.8): 2.5.
  EXPECT_NEAR(*m.riseTime, 2.5 - (1 + 0.6 / 3.2), kTol);
  // 0.8 lies 0.2 past yf in the step's direction: 5 %; 5.2 lies 0.2 before
  // y0 against it: 5 %.
  EXPECT_NEAR(*m.overshootPercent, 5, kTol);
  EXPECT_NEAR(*m.undershootPercent, 5, kTol);
  EXPECT_NEAR(*m.peak, 0.8, kTol);
  EXPECT_NEAR(*m.peakTime, 3, kTol);
  // Band ±0.08: 0.8 at 3 is the last outside; back in at 0.92 on the way to
  // (4, 1): 3 + 0.12/0.2.
  EXPECT_NEAR(*m.settlingTime, 3.6, kTol);
  // e = −4 −4.2 −1 0.2 0 0, T taken as one sample.
  EXPECT_NEAR(*m.iae, 9.4, kTol);
}

TEST(StepAnalysis, FlatTraceLeavesEveryMetricUnknown) {
  // A 1.7-count change is not a step; W ≠ Y gives errors that would be
  // tempting to report.
  const StepMetrics m = analyseStep(series({2, 2.005, 2.01}, 5, 12), 3, 0.1);
  EXPECT_FALSE(m.stepDefined);
  EXPECT_NEAR(*m.y0, 2, kTol);
  EXPECT_NEAR(*m.yf, 2.01, kTol);
  EXPECT_EQ(m.received, 3u);
  for (const std::optional<double>& v :
       {m.riseTime, m.settlingTime, m.overshootPercent, m.undershootPercent, m.peak, m.peakTime,
        m.steadyStateError, m.steadyStateErrorPercent, m.iae, m.ise, m.itae, m.atLimitPercent})
    EXPECT_FALSE(v.has_value());
}

TEST(StepAnalysis, TwoCountsAsTheStoreHoldsThemAreAStepOneIsNot) {
  // The store holds (counts − 2047)/170 in float.
  for (int counts : {1, 2, -2}) {
    floatMeasData r[2] = {};
    r[0].iAdcVal = 0.0f;
    r[1].iTime = 1;
    r[1].iAdcVal = static_cast<float>(counts / 170.0);
    const StepMetrics m = analyseStep(stepSamplesOf(r, 2), 2, 0.1);
    EXPECT_EQ(m.stepDefined, counts != 1) << counts;
  }
}

TEST(StepAnalysis, MissingIdsAreListedAndTimesFollowSampleNumbers) {
  // Requested 6, received ids 0 1 3 5 with Y = 0 1 3 4, W = 4, T = 1 s.
  std::vector<StepSample> x = {{0, 4, 0, 0}, {1, 4, 1, 0}, {3, 4, 3, 0}, {5, 4, 4, 0}};
  const StepMetrics m = analyseStep(x, 6, 1.0);
  EXPECT_EQ(m.received, 4u);
  EXPECT_EQ(m.requested, 6u);
  EXPECT_EQ(m.missingIds, (std::vector<unsigned>{2, 4}));
  // 10 % = 0.4 at 0.4 s; 90 % = 3.6 on (3, 3)-(5, 4): 3 + 0.6·2 = 4.2.
  EXPECT_NEAR(*m.riseTime, 3.8, kTol);
  // e = 4 3 1 0 at t = 0 1 3 5: ITAE = 1·3 + 3·1.
  EXPECT_NEAR(*m.iae, 8, kTol);
  EXPECT_NEAR(*m.itae, 6, kTol);

  const StepMetrics none = analyseStep(nullptr, 0, 3, 1.0);
  EXPECT_FALSE(none.stepDefined);
  EXPECT_FALSE(none.y0.has_value());
  EXPECT_EQ(none.missingIds, (std::vector<unsigned>{0, 1, 2}));
}

TEST(StepAnalysis, NoisyTraceSettlesAtItsLastReentry) {
  // T = 1 s, W = 10, Y = 0 5 9.9 10.3 9.95 10.25 10 10.1 10: band ±0.2.
  // In at 9.9, out at 10.3, in, out at 10.25, in for good (10.1 stays in).
  const StepMetrics m =
      analyseStep(series({0, 5, 9.9, 10.3, 9.95, 10.25, 10, 10.1, 10}, 10), 9, 1.0);
  // Back in at 10.2 on (5, 10.25)-(6, 10): 5 + 0.05/0.25.
  EXPECT_NEAR(*m.settlingTime, 5.2, kTol);
  EXPECT_NEAR(*m.overshootPercent, 3, kTol);
  EXPECT_NEAR(*m.peakTime, 3, kTol);
  // 10 % = 1 on (0, 0)-(1, 5): 0.2; 90 % = 9 on (1, 5)-(2, 9.9): 1 + 4/4.9.
  EXPECT_NEAR(*m.riseTime, 1 + 4 / 4.9 - 0.2, kTol);
}

TEST(StepAnalysis, SteadyStateErrorInVoltsAndPercentOfW) {
  // W = −2, Y settles at −1.5: e = −0.5 V, −25 % of |W|; W = 0 has no %.
  const StepMetrics m = analyseStep(series({0, -1, -1.5}, -2), 3, 0.1);
  EXPECT_NEAR(*m.steadyStateError, -0.5, kTol);
  EXPECT_NEAR(*m.steadyStateErrorPercent, -25, kTol);
  const StepMetrics zero = analyseStep(series({1, 0.5, 0}, 0), 3, 0.1);
  EXPECT_NEAR(*zero.steadyStateError, 0, kTol);
  EXPECT_FALSE(zero.steadyStateErrorPercent.has_value());
}

TEST(StepAnalysis, PeriodThatIsNoPeriodCountsAsUnknown) {
  for (double bad : {0.0, -0.1, std::numeric_limits<double>::infinity()}) {
    const StepMetrics m = analyseStep(series({0, 1, 2}, 2), 3, bad);
    EXPECT_TRUE(m.timesInSamples) << bad;
    EXPECT_NEAR(*m.peakTime, 2, kTol) << bad;
  }
}

}  // namespace
}  // namespace kestrion

namespace kestrion {
namespace {

// Sample numbers that no board sends (negative, past the buffer, not a
// number) are left out of the trace: converting them is undefined, and
// they once gave an ITAE of 3.9e10.
TEST(StepSamples, NumbersNoBoardSendsAreLeftOut) {
  std::vector<floatMeasData> records(6);
  const float numbers[] = {-5, -3, -1, 0, 300, std::nanf("")};
  for (std::size_t i = 0; i < records.size(); ++i) {
    records[i].iTime = numbers[i];
    records[i].iAdcVal = 1;
    records[i].iW = 2;
  }
  const std::vector<StepSample> out =
      stepSamplesOf(records.data(), static_cast<unsigned>(records.size()));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].number, 0u);
}

}  // namespace
}  // namespace kestrion
