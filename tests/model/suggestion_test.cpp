// The SIMC suggestion's numbers, worked out by hand, and the set as the
// board receives it.
#include "model/suggestion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrion {
namespace {

regSettings_float currentSet() {
  regSettings_float s = {};
  s.iRegul = REGUL_BPSD;
  s.iW = 5;
  s.iTvz = 0.03125f;  // T = 1/32 s
  s.iK = 3;
  s.iTi = 0.5f;
  s.iTd = 0.125f;
  s.iN = 8;
  s.iBeta = 0.5f;
  s.iFltr = 0;
  s.iAwindup = 0.125f;
  s.iHyst = 0.25f;
  return s;
}

TEST(Suggestion, SecondOrderGetsASeriesPidInTheBoardsForm) {
  // K 1, T1 0.5, T2 0.1, L 0: T2 > L: PID. θ = 0 + T/2 = 1/64; no delay
  // of the plant's own, so tc = max(T1/4, θ) = 0.125.
  // Kc = 0.5/0.140625 = 3.5556, tI = min(0.5, 4·0.140625) = 0.5, tD = 0.1.
  // Standard form: K = 3.5556·(1 + 0.1/0.5) = 4.2667, Ti = 0.6,
  // Td = 0.05/0.6. Anti-windup T/sqrt(Ti Td) = (1/32)/sqrt(0.05) = 0.139754.
  const Suggestion s = suggestPsd({1.0, 0.5, 0.1, 0.0}, currentSet());
  ASSERT_EQ(s.error, SuggestError::None);
  EXPECT_DOUBLE_EQ(s.effectiveDelay, 1.0 / 64);
  EXPECT_DOUBLE_EQ(s.closedLoopTime, 0.125);
  EXPECT_DOUBLE_EQ(s.seriesGain, 0.5 / 0.140625);
  EXPECT_DOUBLE_EQ(s.seriesTi, 0.5);
  EXPECT_DOUBLE_EQ(s.seriesTd, 0.1);
  EXPECT_FLOAT_EQ(s.rule.iK, static_cast<float>(1.2 * 0.5 / 0.140625));
  EXPECT_FLOAT_EQ(s.rule.iTi, 0.6f);
  EXPECT_FLOAT_EQ(s.rule.iTd, static_cast<float>(0.05 / 0.6));
  EXPECT_FLOAT_EQ(s.rule.iAwindup, static_cast<float>(0.03125 / std::sqrt(0.05)));
  // On the W step of 5 V the derivative on the error kicks the actuator to
  // its limit and winds the integral down; the same gains as BPSD do better.
  EXPECT_EQ(s.rule.iRegul, REGUL_BPSD);
  EXPECT_EQ(s.asSent.iRegul, REGUL_BPSD);
  EXPECT_LT(*s.asBpsd.metrics.itae, *s.asPsd.metrics.itae);
  EXPECT_EQ(&s.predicted(), &s.asBpsd);
  EXPECT_EQ(s.rule.iN, 10.0f);
  EXPECT_EQ(s.rule.iBeta, 1.0f);
  EXPECT_EQ(s.rule.iFltr, 2.0f);
  // Kept from the current set.
  EXPECT_EQ(s.rule.iW, 5.0f);
  EXPECT_EQ(s.rule.iTvz, 0.03125f);
  EXPECT_EQ(s.rule.iHyst, 0.25f);

  // As sent, in 1/64 steps: (v + 0.0039)·64 truncated.
  // K 4.2667 → 273.32 → 273; Ti 0.6 → 38.65 → 38; Td 0.08333 → 5.58 → 5;
  // N 10 → 640; anti-windup 0.13975 → 9.19 → 9.
  EXPECT_EQ(s.asSent.iK, 273 / 64.0f);
  EXPECT_EQ(s.asSent.iTi, 38 / 64.0f);
  EXPECT_EQ(s.asSent.iTd, 5 / 64.0f);
  EXPECT_EQ(s.asSent.iN, 10.0f);
  EXPECT_EQ(s.asSent.iAwindup, 9 / 64.0f);
  EXPECT_EQ(s.asSent.iW, 5.0f);
  EXPECT_FALSE(s.limited);
}

TEST(Suggestion, FirstOrderWithDeadTimeGetsAPi) {
  // K 2, T1 1, L 0.2: θ = 0.2 + T/2 = 0.215625 = tc; no second lag: PI.
  // Kc = 1/(2·0.43125) = 1.1594, tI = min(1, 1.725) = 1. Anti-windup T/Ti.
  const Suggestion s = suggestPsd({2.0, 1.0, 0.0, 0.2}, currentSet());
  EXPECT_DOUBLE_EQ(s.effectiveDelay, 0.215625);
  EXPECT_DOUBLE_EQ(s.closedLoopTime, 0.215625);
  EXPECT_DOUBLE_EQ(s.seriesGain, 1 / 0.8625);
  EXPECT_DOUBLE_EQ(s.seriesTi, 1);
  EXPECT_EQ(s.rule.iTd, 0.0f);
  EXPECT_FLOAT_EQ(s.rule.iAwindup, 0.03125f);
  // K 1.1594 → (1.1594 + 0.0039)·64 = 74.45 → 74.
  EXPECT_EQ(s.asSent.iK, 74 / 64.0f);
  EXPECT_EQ(s.asSent.iTi, 1.0f);
  // Without a derivative PSD and BPSD are one law: PSD stays.
  EXPECT_EQ(*s.asPsd.metrics.itae, *s.asBpsd.metrics.itae);
  EXPECT_EQ(s.asSent.iRegul, REGUL_PSD);
}

TEST(Suggestion, SmallSecondLagGoesByTheHalfRule) {
  // K 1, T1 1, T2 0.1, L 0.3: T2 ≤ L, so T1 = 1.05, L = 0.35, PI.
  // tc from the effective delay, not the fitted L: θ = 0.35 + T/2 =
  // 0.365625. Kc = 1.05/0.73125, tI = min(1.05, 2.925) = 1.05.
  const Suggestion s = suggestPsd({1.0, 1.0, 0.1, 0.3}, currentSet());
  EXPECT_DOUBLE_EQ(s.effectiveDelay, 0.365625);
  EXPECT_DOUBLE_EQ(s.closedLoopTime, 0.365625);
  EXPECT_DOUBLE_EQ(s.seriesGain, 1.05 / 0.73125);
  EXPECT_DOUBLE_EQ(s.seriesTi, 1.05);
  EXPECT_DOUBLE_EQ(s.seriesTd, 0);
}

TEST(Suggestion, ChosenClosedLoopTime) {
  // tc 0.05 on K 1, T1 0.5, T2 0.1 (θ = T/2 = 1/64): Kc = 0.5/0.065625,
  // tI = min(0.5, 0.2625) = 0.2625, tD = 0.1: K = Kc (1 + 0.1/0.2625),
  // Ti = 0.3625, Td = 0.02625/0.3625.
  const Suggestion s = suggestPsd({1.0, 0.5, 0.1, 0.0}, currentSet(), 0.05);
  EXPECT_DOUBLE_EQ(s.closedLoopTime, 0.05);
  EXPECT_DOUBLE_EQ(s.seriesGain, 0.5 / 0.065625);
  EXPECT_FLOAT_EQ(s.rule.iK, static_cast<float>(0.5 / 0.065625 * (1 + 0.1 / 0.2625)));
  EXPECT_FLOAT_EQ(s.rule.iTi, 0.3625f);
  EXPECT_FLOAT_EQ(s.rule.iTd, static_cast<float>(0.02625 / 0.3625));
}

TEST(Suggestion, ValuesBeyondTheBoardsFieldsAreLimitedAndSaid) {
  // Gain 0.01: Kc = 0.5/(0.01·0.140625) = 356, above the field's 63.984: 63.
  const Suggestion big = suggestPsd({0.01, 0.5, 0.1, 0.0}, currentSet());
  EXPECT_EQ(big.asSent.iK, 63.0f);
  EXPECT_TRUE(big.limited);
  // Gain 1000 with a fast lag: K and Ti round to 0, which would switch the
  // regulator off; one step of 1/64 goes out instead.
  const Suggestion small = suggestPsd({1000.0, 0.004, 0.0, 0.0}, currentSet());
  EXPECT_EQ(small.asSent.iK, 1 / 64.0f);
  EXPECT_EQ(small.asSent.iTi, 1 / 64.0f);
}

TEST(Suggestion, RefusesWhatThePsdCannotServe) {
  EXPECT_EQ(suggestPsd({-1.0, 0.5, 0.1, 0.0}, currentSet()).error, SuggestError::GainNotPositive);
  EXPECT_EQ(suggestPsd({1.0, 0.0, 0.0, 0.1}, currentSet()).error, SuggestError::NoLag);
  EXPECT_EQ(suggestPsd({1.0, 0.5, 0.1, 0.0}, currentSet(), 0.0).error,
            SuggestError::BadClosedLoopTime);
}

TEST(Prediction, RunsTheBoardsLawOnTheModel) {
  // A P regulator (Ti 0, Td 0) on K 1, T1 0.5, first order, T 1/32 s:
  // y settles at W·K·Kp/(1 + K·Kp) = 5·2/3; first output 0, first actuator
  // K·(Beta·W − 0) = 10.
  regSettings_float set = currentSet();
  set.iRegul = REGUL_PSD;
  set.iK = 2;
  set.iTi = 0;
  set.iTd = 0;
  set.iBeta = 1;
  const Prediction p = predictStep({1.0, 0.5, 0.0, 0.0}, set, 255);
  ASSERT_EQ(p.samples.size(), 255u);
  EXPECT_EQ(p.samples[0].y, 0.0);
  EXPECT_DOUBLE_EQ(p.samples[0].u, 10.0);
  // y1 = 10·(1 − e^(−T/0.5)).
  EXPECT_NEAR(p.samples[1].y, 10 * (1 - std::exp(-0.0625)), 1e-12);
  EXPECT_NEAR(p.samples.back().y, 10.0 / 3, 1e-6);
  EXPECT_NEAR(*p.metrics.steadyStateError, 5 - 10.0 / 3, 1e-6);
  EXPECT_FALSE(p.metrics.timesInSamples);
}

}  // namespace
}  // namespace kestrion
