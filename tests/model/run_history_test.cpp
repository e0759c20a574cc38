// The run history: numbering, the eight-run window, metrics with the period
// of the settings in force, and show/hide/remove/clear by number.
#include "model/run_history.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/sampling_period.h"
#include "model/suggestion.h"

namespace kestrion {
namespace {

// A ramp from 0 to `top` over four samples, W = top.
std::vector<StepSample> ramp(double top) {
  std::vector<StepSample> x;
  for (unsigned k = 0; k < 4; ++k) x.push_back({k, top, top * k / 3, 0});
  return x;
}

regSettings_float withTvz(float tvz) {
  regSettings_float s = {};
  s.iRegul = REGUL_PSD;
  s.iTvz = tvz;
  return s;
}

TEST(RunHistory, KeepsTheLastEightNumberedOldestFirst) {
  RunHistory h;
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(h.add(ramp(i), 4, std::nullopt, 1000 * i), unsigned(i));
  ASSERT_EQ(h.runs().size(), kRunHistoryCapacity);
  EXPECT_EQ(h.runs().front().number, 3u);
  EXPECT_EQ(h.runs().front().takenAtMs, 3000);
  EXPECT_EQ(h.latest()->number, 10u);
  EXPECT_NEAR(h.latest()->samples.back().y, 10.0, 1e-12);
  EXPECT_EQ(h.find(2), nullptr);
  ASSERT_NE(h.find(5), nullptr);
  // Four samples are their own final segment: yf is their mean, 5·(0+1+2+3)/12.
  EXPECT_NEAR(*h.find(5)->metrics.yf, 2.5, 1e-12);
}

TEST(RunHistory, MetricsUseThePeriodTheBoardRunsAtForTheSettings) {
  RunHistory h;
  h.add(ramp(3), 4, withTvz(0.125f), 0);
  h.add(ramp(3), 4, withTvz(0.0f), 0);  // a Tvz of 0 runs at 1/256 s
  h.add(ramp(3), 4, std::nullopt, 0);
  // The ramp's peak is its last sample, number 3.
  EXPECT_NEAR(*h.find(1)->metrics.peakTime, 3 * 0.125, 1e-12);
  EXPECT_FALSE(h.find(1)->metrics.timesInSamples);
  EXPECT_NEAR(*h.find(2)->metrics.peakTime, 3.0 / 256, 1e-12);
  EXPECT_TRUE(h.find(3)->metrics.timesInSamples);
  EXPECT_NEAR(*h.find(3)->metrics.peakTime, 3, 1e-12);
  EXPECT_FALSE(h.find(3)->settings.has_value());
  EXPECT_EQ(h.find(1)->settings->iTvz, 0.125f);
}

TEST(RunHistory, NumbersStayStableThroughRemoveAndClear) {
  RunHistory h;
  h.add(ramp(1), 4, std::nullopt, 0);
  h.add(ramp(2), 4, std::nullopt, 0);
  h.add(ramp(3), 4, std::nullopt, 0);
  EXPECT_TRUE(h.find(2)->shown);
  EXPECT_TRUE(h.setShown(2, false));
  EXPECT_FALSE(h.find(2)->shown);
  EXPECT_TRUE(h.find(3)->shown);
  EXPECT_FALSE(h.setShown(9, false));

  EXPECT_TRUE(h.remove(2));
  EXPECT_FALSE(h.remove(2));
  ASSERT_EQ(h.runs().size(), 2u);
  EXPECT_EQ(h.runs()[1].number, 3u);
  EXPECT_EQ(h.add(ramp(4), 4, std::nullopt, 0), 4u);

  h.clear();
  EXPECT_TRUE(h.runs().empty());
  EXPECT_EQ(h.latest(), nullptr);
  EXPECT_EQ(h.add(ramp(5), 4, std::nullopt, 0), 5u);
}

TEST(SamplingPeriod, IsTvzAsSentWithZeroRunningAtOneStep) {
  EXPECT_DOUBLE_EQ(boardSamplingPeriod(withTvz(0.03125f)), 1.0 / 32);
  EXPECT_DOUBLE_EQ(boardSamplingPeriod(withTvz(0.0f)), 1.0 / 256);
  // Quantised as sent: (0.1 + 0.0038)·256 = 26.6, truncated to 26 steps.
  EXPECT_DOUBLE_EQ(boardSamplingPeriod(withTvz(0.1f)), 26.0 / 256);
  // Limited as sent: 20 s becomes 15.995 s, (15.995 + 0.0038)·256 → 4095.
  EXPECT_DOUBLE_EQ(boardSamplingPeriod(withTvz(20.0f)), 4095.0 / 256);
}

TEST(RunHistory, ARunOfAPidSetCarriesItsLoopOnThePlantItIdentifies) {
  const LagModel plant{1.0, 0.5, 0.1, 0.05};
  regSettings_float set = psdSet(withTvz(1.0f / 32), 3.0, 0.6, 0.05);
  set.iW = 1;
  const Prediction step = predictStep(plant, set, 255);
  RunHistory h;
  h.add(step.samples, 255, set, 0);
  const Robustness truth = *loopRobustness(plant, set);
  ASSERT_TRUE(h.latest()->robustness);
  EXPECT_NEAR(h.latest()->robustness->ms, truth.ms, 0.02 * truth.ms);
  EXPECT_NEAR(*h.latest()->robustness->phaseMarginDeg, *truth.phaseMarginDeg, 2.0);
  // No figures without a linear law or without settings.
  set.iRegul = REGUL_ONOFF;
  h.add(step.samples, 255, set, 0);
  EXPECT_FALSE(h.latest()->robustness);
  h.add(step.samples, 255, std::nullopt, 0);
  EXPECT_FALSE(h.latest()->robustness);
}

}  // namespace
}  // namespace kestrion
