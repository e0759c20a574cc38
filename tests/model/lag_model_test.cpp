// The model's simulation against the closed-form step responses of its
// shapes, sampled at whole periods.
#include "model/lag_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kestrion {
namespace {

constexpr double T = 0.05;

std::vector<double> stepOf(double u, int n) {
  return std::vector<double>(n, u);
}

TEST(LagModel, FirstOrderStepIsTheExponential) {
  // y(t) = K u (1 - e^(-t/T1)) from rest at 0.
  const std::vector<double> y = simulateLagModel({2.0, 0.4, 0.0, 0.0}, T, 0, stepOf(3, 40));
  ASSERT_EQ(y.size(), 41u);
  for (int k = 0; k <= 40; ++k) EXPECT_NEAR(y[k], 6 * (1 - std::exp(-k * T / 0.4)), 1e-12) << k;
}

TEST(LagModel, SecondOrderStepAndItsEqualLagsLimit) {
  // Distinct lags: y/Ku = 1 - (T1 e^(-t/T1) - T2 e^(-t/T2))/(T1 - T2).
  const std::vector<double> y = simulateLagModel({1.0, 0.5, 0.1, 0.0}, T, 0, stepOf(1, 60));
  for (int k = 0; k <= 60; ++k) {
    const double t = k * T;
    EXPECT_NEAR(y[k], 1 - (0.5 * std::exp(-t / 0.5) - 0.1 * std::exp(-t / 0.1)) / 0.4, 1e-12);
  }
  // Equal lags: y/Ku = 1 - (1 + t/T1) e^(-t/T1).
  const std::vector<double> e = simulateLagModel({1.0, 0.3, 0.3, 0.0}, T, 0, stepOf(1, 60));
  for (int k = 0; k <= 60; ++k) {
    const double t = k * T;
    EXPECT_NEAR(e[k], 1 - (1 + t / 0.3) * std::exp(-t / 0.3), 1e-12) << k;
  }
}

TEST(LagModel, DeadTimeShiftsTheResponseIncludingFractionsOfAPeriod) {
  // L = 2.4 T: y(t) = 1 - e^(-(t - L)/T1) after L, the rest before.
  const double L = 2.4 * T;
  const std::vector<double> y = simulateLagModel({1.0, 0.2, 0.0, L}, T, 0.5, stepOf(1.5, 30));
  for (int k = 0; k <= 30; ++k) {
    const double t = k * T;
    const double expected = t <= L ? 0.5 : 1.5 - 1.0 * std::exp(-(t - L) / 0.2);
    EXPECT_NEAR(y[k], expected, 1e-12) << k;
  }
}

TEST(LagModel, StartsAtRestAtY0) {
  // Held at y0 / K, the output stays at y0.
  const std::vector<double> y = simulateLagModel({2.0, 0.3, 0.1, 0.12}, T, 3.0, stepOf(1.5, 20));
  for (double v : y) EXPECT_NEAR(v, 3.0, 1e-12);
}

}  // namespace
}  // namespace kestrion
