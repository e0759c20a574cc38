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
  // T = 0.1 s, W = 5, Y = 0 1 3 4 4.5 4.8 4.95 5 5 5 5 5: the final segment
  // (the last 5 samples) all 5: y0 0, yf 5, step 5, noise 0, settled.
  std::vector<StepSample> x = series({0, 1, 3, 4, 4.5, 4.8, 4.95, 5, 5, 5, 5, 5}, 5);
  const double u[] = {12, -12, 11.89, 3, 1, 0.5, 0.2, 0.1, 0.1, 0.1, 0.1, 0.1};
  for (unsigned k = 0; k < x.size(); ++k) x[k].u = u[k];
  const StepMetrics m = analyseStep(x, 12, 0.1);
  EXPECT_FALSE(m.timesInSamples);
  ASSERT_TRUE(m.stepDefined);
  EXPECT_TRUE(m.settled);
  EXPECT_FALSE(m.oscillation.has_value());
  EXPECT_NEAR(*m.noise, 0, kTol);
  EXPECT_NEAR(*m.duration, 1.1, kTol);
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
  // |U| ≥ 11.9 V: 12 and −12, not 11.89: 2 of 12.
  EXPECT_NEAR(*m.atLimitPercent, 100.0 / 6, kTol);
  EXPECT_EQ(m.received, 12u);
  EXPECT_EQ(m.requested, 12u);
  EXPECT_TRUE(m.missingIds.empty());
}

TEST(StepAnalysis, OvershootingSecondOrder) {
  // T = 0.5 s, W = 4, Y = 0 2 4.4 4.2 3.9 4 4 4 4 4: step 4.
  const StepMetrics m = analyseStep(series({0, 2, 4.4, 4.2, 3.9, 4, 4, 4, 4, 4}, 4), 10, 0.5);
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
  // T unknown, W = 1, Y = 5 5.2 2 0.8 1 1 1 1 1: step −4, s = −1.
  const StepMetrics m = analyseStep(series({5, 5.2, 2, 0.8, 1, 1, 1, 1, 1}, 1), 9, std::nullopt);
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
  // tempting to report. yf: the mean of all three, a record this short
  // being its own final segment.
  const StepMetrics m = analyseStep(series({2, 2.005, 2.01}, 5, 12), 3, 0.1);
  EXPECT_FALSE(m.stepDefined);
  EXPECT_FALSE(m.settled);
  EXPECT_NEAR(*m.y0, 2, kTol);
  EXPECT_NEAR(*m.yf, 2.005, kTol);
  EXPECT_EQ(m.received, 3u);
  for (const std::optional<double>& v :
       {m.riseTime, m.settlingTime, m.overshootPercent, m.undershootPercent, m.peak, m.peakTime,
        m.steadyStateError, m.steadyStateErrorPercent, m.iae, m.ise, m.itae, m.atLimitPercent})
    EXPECT_FALSE(v.has_value());
}

TEST(StepAnalysis, TwoCountsAsTheStoreHoldsThemAreAStepOneIsNot) {
  // The store holds (counts − 2047)/170 in float.
  // One sample at 0, then five at the level: the final segment is the five.
  for (int counts : {1, 2, -2}) {
    floatMeasData r[6] = {};
    for (int k = 1; k < 6; ++k) {
      r[k].iTime = static_cast<float>(k);
      r[k].iAdcVal = static_cast<float>(counts / 170.0);
    }
    const StepMetrics m = analyseStep(stepSamplesOf(r, 6), 6, 0.1);
    EXPECT_EQ(m.stepDefined, counts != 1) << counts;
  }
}

TEST(StepAnalysis, MissingIdsAreListedAndTimesFollowSampleNumbers) {
  // Requested 11, received ids 0 1 3 5 7 8 9 10 with Y = 0 1 3 4 4 4 4 4,
  // W = 4, T = 1 s.
  std::vector<StepSample> x = {{0, 4, 0, 0}, {1, 4, 1, 0}, {3, 4, 3, 0}, {5, 4, 4, 0},
                               {7, 4, 4, 0}, {8, 4, 4, 0}, {9, 4, 4, 0}, {10, 4, 4, 0}};
  const StepMetrics m = analyseStep(x, 11, 1.0);
  EXPECT_EQ(m.received, 8u);
  EXPECT_EQ(m.requested, 11u);
  EXPECT_EQ(m.missingIds, (std::vector<unsigned>{2, 4, 6}));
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

TEST(StepAnalysis, RingingTraceSettlesAtItsLastReentry) {
  // T = 1 s, W = 10, Y = 0 5 9.9 10.3 9.95 10.25 10 10.1 10 9.9 10 10.1 10
  // 9.9: the final segment, the last 5, 9.9 10 10.1 10 9.9, averages 9.98
  // with σ = sqrt(0.028/5) = 0.0748 and no slope, so the band is 3σ =
  // ±0.2245 (above 2 % of the step, 0.1996). In at 9.9, out at 10.3, in,
  // out at 10.25, in for good.
  const StepMetrics m = analyseStep(
      series({0, 5, 9.9, 10.3, 9.95, 10.25, 10, 10.1, 10, 9.9, 10, 10.1, 10, 9.9}, 10), 14, 1.0);
  ASSERT_TRUE(m.settled);
  const double yf = 9.98, band = 3 * std::sqrt(0.028 / 5);
  EXPECT_NEAR(*m.yf, yf, 1e-9);
  EXPECT_NEAR(*m.noise, band / 3, 1e-6);
  // Back in at yf + band on (5, 10.25)-(6, 10).
  EXPECT_NEAR(*m.settlingTime, 5 + (10.25 - (yf + band)) / 0.25, 1e-6);
  EXPECT_NEAR(*m.overshootPercent, 100 * (10.3 - yf) / yf, 1e-9);
  EXPECT_NEAR(*m.peakTime, 3, kTol);
  // 10 % of yf on (0, 0)-(1, 5); 90 % on (1, 5)-(2, 9.9).
  EXPECT_NEAR(*m.riseTime, 1 + (0.9 * yf - 5) / 4.9 - 0.1 * yf / 5, 1e-9);
}

TEST(StepAnalysis, SteadyStateErrorInVoltsAndPercentOfW) {
  // W = −2, Y settles at −1.5: e = −0.5 V, −25 % of |W|; W = 0 has no %.
  const StepMetrics m =
      analyseStep(series({0, -1, -1.5, -1.5, -1.5, -1.5, -1.5, -1.5}, -2), 8, 0.1);
  EXPECT_NEAR(*m.steadyStateError, -0.5, kTol);
  EXPECT_NEAR(*m.steadyStateErrorPercent, -25, kTol);
  const StepMetrics zero = analyseStep(series({1, 0.5, 0, 0, 0, 0, 0}, 0), 7, 0.1);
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

// A first-order step from rest, 5 V with T1 = 1/ln 50 s, so that it enters
// the 2 % band (±0.1 V) at exactly 1.00 s; T = 1/32 s.
std::vector<StepSample> firstOrderStep(unsigned n, double noiseAmplitude = 0) {
  const double tau = 1 / std::log(50.0);
  std::vector<StepSample> x;
  uint32_t state = 12345;
  for (unsigned k = 0; k < n; ++k) {
    state = state * 1664525u + 1013904223u;  // uniform in ±noiseAmplitude
    const double noise = noiseAmplitude * (2.0 * (state >> 8) / (1u << 24) - 1);
    x.push_back({k, 5.0, 5 * (1 - std::exp(-(k / 32.0) / tau)) + (k > 0 ? noise : 0), 0});
  }
  return x;
}

TEST(StepAnalysis, ARecordStillRisingHasNotSettled) {
  // 10 samples, 0.28 s: the final segment (5 samples, 0.16 to 0.28 s) rises
  // from 2.3 V to 3.3 V, far more than its band (the deviation about the
  // segment's line is a few mV: the trend does not widen the band). The
  // last sample as final value used to give a settling time and an error.
  const StepMetrics m = analyseStep(firstOrderStep(10), 10, 1.0 / 32);
  ASSERT_TRUE(m.stepDefined);
  EXPECT_FALSE(m.settled);
  EXPECT_FALSE(m.settlingTime.has_value());
  EXPECT_FALSE(m.overshootPercent.has_value());
  EXPECT_FALSE(m.steadyStateError.has_value());
  EXPECT_FALSE(m.steadyStateErrorPercent.has_value());
  EXPECT_TRUE(m.riseTime.has_value());
  EXPECT_NEAR(*m.duration, 9.0 / 32, kTol);

  // 20 samples, 0.59 s: the final segment (0.47 to 0.59 s) still climbs
  // 5·(50^−0.47 − 50^−0.59) = 0.30 V against a band of 2 % of 4.3 V: not
  // settled. 40 samples, 1.22 s: the curve entered the 2 % band at 1.00 s
  // and climbs 0.027 V over the last five against a band of 0.099 V.
  EXPECT_FALSE(analyseStep(firstOrderStep(20), 20, 1.0 / 32).settled);
  EXPECT_TRUE(analyseStep(firstOrderStep(40), 40, 1.0 / 32).settled);
}

TEST(StepAnalysis, NoiseWidensTheBandInsteadOfDelayingTheSettling) {
  // Uniform noise of ±0.104 V (σ 0.06 V) on the 5 V step. The final segment
  // (26 samples) estimates σ, and the band becomes ±3σ ≈ 0.18 V: no noise
  // sample reaches it. Settling: the clean curve 5 e^(−t/T1) plus at most
  // 0.104 leaves the band up to where 5 e^(−t/T1) = band − 0.104, and
  // surely where it exceeds band + 0.104: between 0.68 s and 1.30 s for
  // any σ estimate within ±25 %. A 2 % band alone gave 7.69 s.
  const StepMetrics m = analyseStep(firstOrderStep(255, 0.104), 255, 1.0 / 32);
  ASSERT_TRUE(m.settled);
  EXPECT_NEAR(*m.noise, 0.06, 0.015);
  EXPECT_GT(*m.settlingTime, 0.68);
  EXPECT_LT(*m.settlingTime, 1.30);
  // yf, a mean of 26 noisy samples, lies within 4σ/√26 = 0.047 V of 5 V.
  EXPECT_NEAR(*m.steadyStateError, 0, 0.047);

  // The clean step settles at 1.00 s exactly (the 2 % band rules).
  const StepMetrics clean = analyseStep(firstOrderStep(255), 255, 1.0 / 32);
  ASSERT_TRUE(clean.settled);
  EXPECT_NEAR(*clean.settlingTime, 1.0, 2e-3);
  EXPECT_NEAR(*clean.noise, 0, 1e-6);
}

TEST(StepAnalysis, AnOscillatingRecordHasNoFinalValueFigures) {
  // A limit cycle about W after the first rise: 2 − 0.83 cos(2π t/0.41).
  std::vector<StepSample> x;
  for (unsigned k = 0; k < 255; ++k)
    x.push_back({k, 2.0, 2 - 0.83 * std::cos(2 * std::acos(-1.0) * k / 32 / 0.41), 12.0});
  const StepMetrics m = analyseStep(x, 255, 1.0 / 32);
  ASSERT_TRUE(m.oscillation.has_value());
  EXPECT_NEAR(m.oscillation->period, 0.41, 1.0 / 320);
  EXPECT_FALSE(m.settled);
  EXPECT_FALSE(m.settlingTime.has_value());
  EXPECT_FALSE(m.overshootPercent.has_value());
  EXPECT_FALSE(m.steadyStateError.has_value());
  EXPECT_TRUE(m.iae.has_value());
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
