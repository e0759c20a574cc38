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

TEST(Identification, ASensorOffsetLeavesTheGainAlone) {
  // The plant of the first case read 1 V high: the fit works on deviations
  // from y0 = 1 V, so K stays 1.000 (fitting absolute values gave 1.249).
  const LagModel truth{1.0, 0.5, 0.1, 0.0};
  std::vector<StepSample> x = run(truth, false);
  for (StepSample& s : x) s.y += 1.0;
  const Identification id = identifyPlant(x, T);
  ASSERT_EQ(id.error, IdentifyError::None);
  EXPECT_NEAR(id.model.gain, 1.0, 1e-3);
  EXPECT_NEAR(id.model.tau1, 0.5, 1e-3 * 0.5);
  EXPECT_NEAR(id.model.tau2, 0.1, 1e-3 * 0.1);
  EXPECT_TRUE(id.warnings.empty());
}

TEST(Identification, AnActuatorAtOneLimitThroughoutIsAnOpenLoopStep) {
  // 12 V from rest at 0 V for 255 samples: the step response itself.
  const LagModel truth{0.4, 0.5, 0.1, 0.0};
  const std::vector<double> u(255, 12.0);
  const std::vector<double> y = simulateLagModel(truth, T, 0, u);
  std::vector<StepSample> x;
  for (unsigned k = 0; k < 255; ++k) x.push_back({k, 5.0, y[k], 12.0});
  const Identification id = identifyPlant(x, T);
  ASSERT_EQ(id.error, IdentifyError::None);
  EXPECT_NEAR(id.model.gain, 0.4, 1e-3 * 0.4);
  EXPECT_NEAR(id.model.tau1, 0.5, 1e-3 * 0.5);
  EXPECT_NEAR(id.model.tau2, 0.1, 1e-3 * 0.1);
  EXPECT_TRUE(id.warnings.empty());
}

TEST(Identification, ARunThatStartsMidTransientIsFlagged) {
  // The staircase's plant, its actuator at 8 V for 0.25 s before the record
  // began: the record starts at y = 2.1 V rising at about 10 V/s, where a
  // model from rest there starts flat.
  const LagModel truth{1.0, 0.5, 0.1, 0.0};
  std::vector<double> u(8, 8.0);
  for (const StepSample& s : run(truth, false)) u.push_back(s.u);
  const std::vector<double> y = simulateLagModel(truth, T, 0, u);
  std::vector<StepSample> x;
  for (unsigned k = 0; k < 255; ++k) x.push_back({k, 5.0, y[k + 8], u[k + 8]});
  const Identification id = identifyPlant(x, T);
  ASSERT_EQ(id.error, IdentifyError::None);
  ASSERT_FALSE(id.warnings.empty());
  EXPECT_EQ(id.warnings[0].kind, IdentifyWarning::Kind::MovingAtStart);
  EXPECT_GT(id.warnings[0].value, 1.0) << "V/s in the direction it moved";
  EXPECT_NE(identifyWarningText(id.warnings[0]).find("moving at the start"), std::string::npos);

  // The same plant from rest moves too once U acts, but as the model says:
  // no warning.
  EXPECT_TRUE(identifyPlant(run(truth, true), T).warnings.empty());
}

TEST(Identification, APoorFitSaysSo) {
  // A response no lag model can follow: a square wave of 1 V under the
  // staircase actuator, fit error far above 2 %.
  std::vector<StepSample> x = run({1.0, 0.5, 0.1, 0.0}, false);
  for (StepSample& s : x) s.y = (s.number / 20) % 2 ? 3.0 : 2.0;
  const Identification id = identifyPlant(x, T);
  ASSERT_EQ(id.error, IdentifyError::None);
  EXPECT_GT(id.fitErrorPercent, kPoorFitPercent);
  bool poor = false;
  for (const IdentifyWarning& w : id.warnings)
    poor = poor || (w.kind == IdentifyWarning::Kind::PoorFit && w.value == id.fitErrorPercent);
  EXPECT_TRUE(poor);
  EXPECT_EQ(identifyWarningText({IdentifyWarning::Kind::PoorFit, 7.46}),
            "The model fits poorly (7.5 %): the suggestion may be off.");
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
