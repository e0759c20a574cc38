// The model against a measured point: the model's sampled response worked
// out independently (two lags behind a hold, by partial fractions), the
// differences and the 10 % / 10 degree flag.
#include "model/relay_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace kestrion {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kT = 1.0 / 32;
const LagModel kModel{1.0, 0.5, 0.1, 0.0};

// Each lag 1/(tau s + 1) behind a zero-order hold is (1 - a) / (z - a),
// a = e^(-T/tau); z = e^(j w T).
FrequencyPoint twoLags(double w) {
  const std::complex<double> z = std::polar(1.0, w * kT);
  const auto lag = [&](double tau) {
    const double a = std::exp(-kT / tau);
    return (1 - a) / (z - a);
  };
  const std::complex<double> g = (0.5 * lag(0.5) - 0.1 * lag(0.1)) / 0.4;
  return {w, std::abs(g), std::arg(g) * 180 / kPi};
}

TEST(ModelCheck, TheModelsOwnPointAgrees) {
  const FrequencyPoint truth = twoLags(20.1);
  const ModelCheck c = checkModelAtPoint(kModel, kT, truth);
  EXPECT_NEAR(c.model.gain, truth.gain, 1e-9);
  EXPECT_NEAR(c.model.phase, truth.phase, 1e-9);
  EXPECT_NEAR(c.gainDifferencePercent, 0, 1e-6);
  EXPECT_NEAR(c.phaseDifferenceDeg, 0, 1e-6);
  EXPECT_FALSE(c.disagrees);
}

TEST(ModelCheck, FlagsBeyondTenPercentOrTenDegrees) {
  const FrequencyPoint truth = twoLags(20.1);
  struct Case {
    double gainFactor, phaseShift;
    bool flagged;
  };
  const Case cases[] = {{1.09, 0, false}, {1.11, 0, true},  {0.89, 0, true},
                        {1, 9.5, false},  {1, -10.5, true}, {1.05, 5, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.gainFactor);
    SCOPED_TRACE(k.phaseShift);
    const ModelCheck c = checkModelAtPoint(
        kModel, kT, {truth.frequency, truth.gain * k.gainFactor, truth.phase + k.phaseShift});
    EXPECT_NEAR(c.gainDifferencePercent, 100 * (k.gainFactor - 1), 1e-6);
    EXPECT_NEAR(c.phaseDifferenceDeg, k.phaseShift, 1e-6);
    EXPECT_EQ(c.disagrees, k.flagged);
  }
}

TEST(ModelCheck, PhaseDifferenceTakesTheShortWayRound) {
  // A point 4 degrees ahead of the model, and the same point written a turn
  // lower: 4 degrees apart either way.
  const LagModel lagged{1.0, 0.5, 0.1, 0.05};
  const ModelCheck probe = checkModelAtPoint(lagged, kT, {15, 1, -90});
  const double w = 15;
  const ModelCheck c = checkModelAtPoint(lagged, kT, {w, probe.model.gain, probe.model.phase + 4});
  EXPECT_NEAR(c.phaseDifferenceDeg, 4, 1e-9);
  const ModelCheck d =
      checkModelAtPoint(lagged, kT, {w, probe.model.gain, probe.model.phase - 356});
  EXPECT_NEAR(d.phaseDifferenceDeg, 4, 1e-9);
}

}  // namespace
}  // namespace kestrion
