// Identification on synthetic runs of known models: the actuator steps
// through a few levels, the output is the model's (rounded to ADC counts
// where the test says so).
#include "model/identification.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kestrion {
namespace {

constexpr double T = 1.0 / 32;

// 255 samples of `model` driven by a staircase of actuator levels, from
// rest at 0; Y rounded to whole counts when `quantised`.
std::vector<StepSample> run(const LagModel& model, bool quantised, unsigned n = 255) {
  std::vector<double> u(n);
  for (unsigned k = 0; k < n; ++k) u[k] = k < n / 5 ? 8.0 : k < n / 2 ? 3.0 : 5.0;
  const std::vector<double> y = simulateLagModel(model, T, 0, u);
  std::vector<StepSample> x;
  for (unsigned k = 0; k < n; ++k) {
    const double yk = quantised ? std::round(y[k] * 170) / 170 : y[k];
    const double uk = quantised ? std::round(u[k] * 170) / 170 : u[k];
    x.push_back({k, 5.0, yk, uk});
  }
  return x;
}

struct FitCase {
  const char* name;
  LagModel truth;
  bool quantised;
  double tolerance;  // relative, on K, T1, T2; absolute T·tolerance on L
};

TEST(Identification, RecoversKnownModels) {
  const FitCase cases[] = {
      {"first order", {1.5, 0.4, 0.0, 0.0}, false, 1e-3},
      {"second order", {1.0, 0.5, 0.1, 0.0}, false, 1e-3},
      {"first order, dead time 3.5 T", {0.8, 0.3, 0.0, 3.5 * T}, false, 1e-3},
      {"second order, dead time 5 T", {2.0, 0.6, 0.15, 5 * T}, false, 1e-3},
      {"second order, quantised", {1.0, 0.5, 0.1, 0.0}, true, 0.05},
      {"first order with dead time, quantised", {1.2, 0.25, 0.0, 2 * T}, true, 0.05},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Identification id = identifyPlant(run(c.truth, c.quantised), T);
    ASSERT_EQ(id.error, IdentifyError::None);
    const LagModel& m = id.model;
    EXPECT_NEAR(m.gain, c.truth.gain, c.tolerance * c.truth.gain);
    EXPECT_NEAR(m.tau1, c.truth.tau1, c.tolerance * c.truth.tau1);
    if (c.truth.tau2 > 0) {
      EXPECT_NEAR(m.tau2, c.truth.tau2, c.tolerance * c.truth.tau2);
    } else {
      EXPECT_EQ(m.tau2, 0.0);
    }
    EXPECT_NEAR(m.deadTime, c.truth.deadTime, c.tolerance * 10 * T);
    EXPECT_LT(id.fitErrorPercent, c.quantised ? 0.5 : 0.01);
  }
}

TEST(Identification, RefusesDataThatIdentifyNothing) {
  const LagModel plant{1.0, 0.5, 0.1, 0.0};
  std::vector<StepSample> constantU = run(plant, true);
  for (StepSample& s : constantU) s.u = 4.0;
  std::vector<StepSample> atLimit = run(plant, true);
  for (std::size_t k = 0; k < 130; ++k) atLimit[k].u = k % 2 ? 12.0 : -12.0;
  std::vector<StepSample> flat = run(plant, true);
  for (StepSample& s : flat) s.y = 1.0;
  std::vector<StepSample> nine = run(plant, true);
  nine.resize(9);

  const struct {
    const char* name;
    std::vector<StepSample> samples;
    double period;
    IdentifyError expected;
  } cases[] = {
      {"unknown period", run(plant, true), 0.0, IdentifyError::NoPeriod},
      {"nine samples", nine, T, IdentifyError::TooFewSamples},
      {"constant actuator", constantU, T, IdentifyError::NoActuatorChange},
      {"actuator at its limit in 130 of 255", atLimit, T, IdentifyError::ActuatorAtLimit},
      {"output flat", flat, T, IdentifyError::NoResponse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(identifyPlant(c.samples, c.period).error, c.expected);
  }
  EXPECT_NE(std::string(identifyErrorText(IdentifyError::ActuatorAtLimit)).find("limit"),
            std::string::npos);
}

TEST(Identification, MissingSamplesHoldTheActuatorAndLeaveTheFitIntact) {
  const LagModel truth{1.0, 0.5, 0.1, 0.0};
  std::vector<StepSample> x = run(truth, false);
  // Drop samples where the actuator does not change (it changes at 51, 127).
  std::vector<StepSample> kept;
  for (const StepSample& s : x)
    if (s.number % 7 != 3) kept.push_back(s);
  const Identification id = identifyPlant(kept, T);
  ASSERT_EQ(id.error, IdentifyError::None);
  EXPECT_NEAR(id.model.tau1, 0.5, 1e-3 * 0.5);
  EXPECT_NEAR(id.model.tau2, 0.1, 1e-3 * 0.1);
}

}  // namespace
}  // namespace kestrion
