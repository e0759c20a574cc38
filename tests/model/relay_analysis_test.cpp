// The first harmonic of crafted limit cycles: a square actuator with a
// known duty cycle and an output that is a known sinusoid against it, after
// a rise from rest that the analysis must leave out.
#include "model/relay_analysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrion {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kT = 1.0 / 32;

struct Cycle {
  unsigned samplesPerCycle;  // P
  double duty;               // share of the cycle at the high level
  double gain;
  double phaseDeg;
};

// `rise` samples climbing from 0 V to `y0`, then the cycle for the rest.
// U is high for the first duty x P samples of each cycle; its fundamental
// is (hi - lo) (2/pi) sin(pi D) cos(theta - pi D) with theta = 2 pi (k + 1/2) / P
// (the samples sit in the middle of their P slices of the cycle), and Y is
// the known gain and phase applied to it.
std::vector<StepSample> limitCycle(const Cycle& c, unsigned count, unsigned rise, double y0) {
  const double hi = 12, lo = -12;
  const double u1 = (hi - lo) * 2 / kPi * std::sin(kPi * c.duty);
  std::vector<StepSample> s;
  for (unsigned k = 0; k < count; ++k) {
    if (k < rise) {
      s.push_back({k, y0, y0 * k / rise, hi});
      continue;
    }
    const unsigned j = (k - rise) % c.samplesPerCycle;
    const double theta = 2 * kPi * (j + 0.5) / c.samplesPerCycle;
    const double u = j < c.duty * c.samplesPerCycle ? hi : lo;
    const double y = y0 + c.gain * u1 * std::cos(theta - kPi * c.duty + c.phaseDeg * kPi / 180);
    s.push_back({k, y0, y, u});
  }
  return s;
}

TEST(RelayAnalysis, FirstHarmonicGivesTheKnownPoint) {
  const Cycle cases[] = {
      {40, 0.5, 0.07, -153.6},  // an unbiased relay
      {40, 0.7, 0.5, -120},     // biased: 70 % of the cycle on
      {50, 0.26, 2.0, -200},    // past -180 degrees, biased the other way
      {64, 0.5, 0.01, -95},
  };
  for (const Cycle& c : cases) {
    SCOPED_TRACE(c.samplesPerCycle);
    SCOPED_TRACE(c.phaseDeg);
    const RelayAnalysis r = analyseRelay(limitCycle(c, 400, 17, 5), kT);
    ASSERT_EQ(r.error, RelayError::None);
    EXPECT_NEAR(r.point.gain, c.gain, 0.005 * c.gain);
    EXPECT_NEAR(r.point.phase, c.phaseDeg, 0.005 * std::fabs(c.phaseDeg));
    const double period = c.samplesPerCycle * kT;
    EXPECT_NEAR(r.period, period, 1e-9);
    EXPECT_NEAR(r.point.frequency, 2 * kPi / period, 1e-9);
    EXPECT_NEAR(r.ultimateGain, 1 / c.gain, 0.005 / c.gain);
    EXPECT_DOUBLE_EQ(r.ultimatePeriod, r.period);
    EXPECT_NEAR(r.relayAmplitude, 12, 1e-9);
  }
}

TEST(RelayAnalysis, WindowIsWholeCyclesAfterTheFirst) {
  // Rise of 17 samples, then cycles of 40: the window ends with the record,
  // spans whole cycles, leaves the first of the oscillation's out and holds
  // no sample of the rise.
  const std::vector<StepSample> s = limitCycle({40, 0.5, 0.07, -153.6}, 256, 17, 5);
  const RelayAnalysis r = analyseRelay(s, kT);
  ASSERT_EQ(r.error, RelayError::None);
  EXPECT_EQ(r.endSample, s.size());
  EXPECT_EQ(r.endSample - r.firstSample, 40u * r.cyclesAnalysed);
  EXPECT_EQ(r.cycles, r.cyclesAnalysed + 1);
  EXPECT_GE(r.firstSample, 17u);
}

TEST(RelayAnalysis, DescribingFunctionStandsBesideThePoint) {
  // An unbiased square of +-12 V and Y swinging 0.8 V: 4 d / (pi a).
  const Cycle c{40, 0.5, 0.8 / (24 * 2 / kPi), -170};
  const RelayAnalysis r = analyseRelay(limitCycle(c, 256, 10, 5), kT);
  ASSERT_EQ(r.error, RelayError::None);
  EXPECT_NEAR(r.amplitude, 0.8, 0.01);
  EXPECT_NEAR(r.describingFunctionGain, 4 * 12 / (kPi * r.amplitude), 1e-9);
}

TEST(RelayAnalysis, RefusesTooFewCyclesAndSaysWhatToChange) {
  // Cycles of 100 samples from sample 0: Y crosses its mean near 25, 75,
  // 125, 175 and 225, one whole cycle after the first rise and its swing.
  const std::vector<StepSample> s = limitCycle({100, 0.5, 0.1, -90}, 256, 0, 5);
  const RelayAnalysis r = analyseRelay(s, kT);
  EXPECT_EQ(r.error, RelayError::TooFewCycles);
  EXPECT_EQ(r.cycles, 1u);
  EXPECT_EQ(relayErrorText(r, s.size()),
            "1 cycle in 256 samples: raise Tvz or lower the hysteresis.");

  // Cycles of 40: crossings near 10, 30, ..., 150 in 170 samples give three
  // whole cycles; cut to 130 samples, two.
  const std::vector<StepSample> three = limitCycle({40, 0.5, 0.1, -90}, 170, 0, 5);
  EXPECT_EQ(analyseRelay(three, kT).cycles, 3u);
  EXPECT_EQ(analyseRelay(three, kT).error, RelayError::None);
  const std::vector<StepSample> two(three.begin(), three.begin() + 130);
  const RelayAnalysis short2 = analyseRelay(two, kT);
  EXPECT_EQ(short2.error, RelayError::TooFewCycles);
  EXPECT_EQ(relayErrorText(short2, two.size()),
            "2 cycles in 130 samples: raise Tvz or lower the hysteresis.");

  std::vector<StepSample> flat = three;
  for (StepSample& x : flat) x.y = 5;
  const RelayAnalysis none = analyseRelay(flat, kT);
  EXPECT_EQ(relayErrorText(none, flat.size()),
            "No limit cycle in 170 samples: raise Tvz or lower the hysteresis.");
}

TEST(RelayAnalysis, RefusesWithoutARelayOrAPeriod) {
  std::vector<StepSample> s = limitCycle({40, 0.5, 0.1, -150}, 256, 0, 5);
  for (StepSample& x : s) x.u = 5;  // Y oscillates, U never moves
  EXPECT_EQ(analyseRelay(s, kT).error, RelayError::NoRelaySwing);
  EXPECT_EQ(analyseRelay(s, 0).error, RelayError::NoPeriod);
  EXPECT_EQ(analyseRelay({}, kT).error, RelayError::TooFewCycles);
}

TEST(RelayTestSet, HysteresisIsTwoPercentOfWAtLeastTwoCountsOnTheBoardsStep) {
  regSettings_float psd = {};
  psd.iRegul = REGUL_PSD;
  psd.iW = 5;
  psd.iTvz = 0.03125f;
  psd.iK = 3;
  const regSettings_float r = relayTestSet(psd);
  EXPECT_EQ(r.iRegul, REGUL_ONOFF);
  EXPECT_FLOAT_EQ(r.iW, 5);
  EXPECT_FLOAT_EQ(r.iTvz, 0.03125f);
  EXPECT_FLOAT_EQ(r.iHyst, 26.0f / 256);  // 0.1 V rounded up
  psd.iW = -0.2f;                         // 2 % is 0.004 V, under 2 counts (0.0118 V)
  EXPECT_FLOAT_EQ(relayTestSet(psd).iHyst, 4.0f / 256);
  EXPECT_FLOAT_EQ(relayTestSet(psd, 0.25).iHyst, 0.25f);  // on the step: kept
  EXPECT_FLOAT_EQ(relayTestSet(psd, 0.05).iHyst, 13.0f / 256);
}

}  // namespace
}  // namespace kestrion
