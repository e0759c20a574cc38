// Sustained oscillations told apart from ringing that dies out, on crafted
// series with known amplitude and period.
#include "model/oscillation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/step_analysis.h"

namespace kestrion {
namespace {

constexpr double T = 1.0 / 32;
const double kPi = std::acos(-1.0);

template <typename F>
std::vector<StepSample> sampled(unsigned n, F y) {
  std::vector<StepSample> x;
  for (unsigned k = 0; k < n; ++k) x.push_back({k, 2.0, y(k * T), 0.0});
  return x;
}

// y = 2 − 0.83 cos(2π t / 0.41): from 1.17 V up, 13.1 samples a period,
// 255 samples = 19.4 periods. The crossings of the mean 2 V lie at t =
// 0.41 (1/4 + j/2), interpolated between samples to well under T/10 (a
// sine is nearly straight there); the sampled peaks miss the true ones by
// at most 0.83 (1 − cos(π/13.1)) = 0.024 V.
TEST(Oscillation, ASustainedSineGivesItsAmplitudePeriodAndMean) {
  const std::vector<StepSample> x =
      sampled(255, [](double t) { return 2 - 0.83 * std::cos(2 * kPi * t / 0.41); });
  const std::optional<Oscillation> o = findOscillation(x.data(), x.size(), T);
  ASSERT_TRUE(o.has_value());
  EXPECT_NEAR(o->period, 0.41, T / 10);
  EXPECT_NEAR(o->amplitude, 0.83, 0.024);
  EXPECT_LE(o->amplitude, 0.83);
  EXPECT_NEAR(o->mean, 2.0, 0.01);
  // 38 crossings after the first at 0.1025 s; whole cycles from the last
  // one back: 18.
  EXPECT_EQ(o->cycles, 18u);

  // Without T the same cycle in samples: 0.41 s = 13.12 samples.
  const std::optional<Oscillation> inSamples = findOscillation(x.data(), x.size(), std::nullopt);
  ASSERT_TRUE(inSamples.has_value());
  EXPECT_NEAR(inSamples->period, 0.41 / T, 0.1);
}

// A triangle wave, as an ON-OFF loop drives a lag: its second differences
// are 0 but at the corners, so the hysteresis stays at 2 counts.
TEST(Oscillation, ATriangleWaveAsAnOnOffLoopDrivesIsFound) {
  const double period = 0.5;
  const std::vector<StepSample> x = sampled(255, [&](double t) {
    const double phase = std::fmod(t / period, 1.0);
    return 3 + 0.4 * (phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase);
  });
  const std::optional<Oscillation> o = findOscillation(x.data(), x.size(), T);
  ASSERT_TRUE(o.has_value());
  EXPECT_NEAR(o->period, period, T / 10);
  EXPECT_NEAR(o->amplitude, 0.4, 0.4 * 2 * T / period);
  EXPECT_NEAR(o->mean, 3.0, 0.01);
}

TEST(Oscillation, RingingThatDiesOutIsNotOscillating) {
  // ζ = 0.2: each cycle keeps e^(−2πζ/√(1−ζ²)) = 28 % of the swing before,
  // so the last swings are far below half the first.
  const double zeta = 0.2, wn = 2 * kPi / 0.5, wd = wn * std::sqrt(1 - zeta * zeta);
  const std::vector<StepSample> x =
      sampled(255, [&](double t) { return 2 * (1 - std::exp(-zeta * wn * t) * std::cos(wd * t)); });
  EXPECT_FALSE(findOscillation(x.data(), x.size(), T).has_value());
  const StepMetrics m = analyseStep(x, 255, T);
  EXPECT_TRUE(m.settled);
  EXPECT_FALSE(m.oscillation.has_value());
  ASSERT_TRUE(m.overshootPercent.has_value());
  // Overshoot e^(−πζ/√(1−ζ²)) = 52.7 %, less what sampling misses of the peak.
  EXPECT_NEAR(*m.overshootPercent, 52.7, 1.0);
}

TEST(Oscillation, NoiseAboutASettledLevelIsNotOscillating) {
  // ±3 counts of alternating noise: second differences of 12 counts give a
  // hysteresis of 3·1.4826·12/√6 counts ≈ 22 counts, far beyond the swing.
  const std::vector<StepSample> x =
      sampled(255, [](double t) { return 1 + (std::lround(t / T) % 2 ? 3 : -3) / 170.0; });
  EXPECT_FALSE(findOscillation(x.data(), x.size(), T).has_value());
}

TEST(Oscillation, TooShortOrFlatGivesNothing) {
  const std::vector<StepSample> two = sampled(2, [](double t) { return t; });
  EXPECT_FALSE(findOscillation(two.data(), two.size(), T).has_value());
  const std::vector<StepSample> flat = sampled(100, [](double) { return 1.0; });
  EXPECT_FALSE(findOscillation(flat.data(), flat.size(), T).has_value());
}

}  // namespace
}  // namespace kestrion
