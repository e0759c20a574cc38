// The sampled loop's frequency response and margins against closed forms
// (a first-order plant under a P regulator) and against the time domain:
// the simulator and the regulator law driven by sinusoids, and the closed
// loop simulated on either side of each margin.
#include "model/loop_response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "model/regulator.h"

namespace kestrion {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;
constexpr double T = 1.0 / 32;

regSettings_float pidSet(int8_t type, double k, double ti, double td, float filter, double n,
                         double beta = 1) {
  regSettings_float s = {};
  s.iRegul = type;
  s.iW = 1;
  s.iTvz = static_cast<float>(T);
  s.iK = static_cast<float>(k);
  s.iTi = static_cast<float>(ti);
  s.iTd = static_cast<float>(td);
  s.iN = static_cast<float>(n);
  s.iBeta = static_cast<float>(beta);
  s.iFltr = filter;
  s.iAwindup = 0;
  return s;
}

// The steady response at ω of a sampled sequence: its projection on
// e^(jωkT) over a whole number of cycles.
Complex phasor(const std::vector<double>& x, std::size_t from, double omega) {
  Complex sum = 0;
  for (std::size_t k = from; k < x.size(); ++k) sum += x[k] * std::polar(1.0, -omega * k * T);
  return 2.0 * sum / static_cast<double>(x.size() - from);
}

TEST(LoopResponse, FirstOrderPlantWithFractionalDelayIsTheModifiedZTransform) {
  // P(z) = K z^-d ((1 - a^(1-f)) + (a^(1-f) - a) z^-1) / (z - a), a = e^(-T/T1).
  struct Case {
    double tau, deadTime;
  } cases[] = {{0.5, 0}, {0.5, 2 * T}, {0.2, 2.3 * T}, {0.05, 0.7 * T}};
  for (const Case& c : cases) {
    const LoopResponse loop({1.7, c.tau, 0, c.deadTime}, pidSet(REGUL_PSD, 1, 0, 0, 0, 0), T);
    const double a = std::exp(-T / c.tau);
    const double d = std::floor(c.deadTime / T + 1e-12), f = c.deadTime / T - d;
    for (double w : {0.1, 1.0, 7.0, 40.0, kPi / T}) {
      const Complex z = std::polar(1.0, w * T);
      const Complex expected = 1.7 * std::pow(z, -d) *
                               ((1 - std::pow(a, 1 - f)) + (std::pow(a, 1 - f) - a) / z) / (z - a);
      EXPECT_NEAR(std::abs(loop.plant(w) - expected), 0, 1e-12 * std::abs(expected))
          << c.tau << " " << c.deadTime << " " << w;
    }
  }
}

TEST(LoopResponse, PlantIsWhatTheSimulatorGivesForASinusoid) {
  const LagModel model{2.0, 0.5, 0.1, 2.4 * T};
  const LoopResponse loop(model, pidSet(REGUL_PSD, 1, 0, 0, 0, 0), T);
  const std::size_t settle = 1024, cycles = 2048;
  for (int bin : {1, 16, 100, 1000}) {
    const double w = 2 * kPi * bin / (cycles * T);
    std::vector<double> u(settle + cycles);
    for (std::size_t k = 0; k < u.size(); ++k) u[k] = std::cos(w * k * T);
    std::vector<double> y = simulateLagModel(model, T, 0, u);
    y.pop_back();  // y[k] is the output at the start of period k
    const Complex measured = phasor(y, settle, w);
    EXPECT_NEAR(std::abs(measured - loop.plant(w)), 0, 1e-6) << bin;
  }
}

TEST(LoopResponse, RegulatorIsTheBoardLawForEveryFilterAndType) {
  // The law's output for y = cos ωkT (feedback) or w = cos ωkT (setpoint);
  // its differences, since the integral keeps the offset of its start.
  for (int8_t type : {REGUL_PSD, REGUL_BPSD}) {
    for (float filter : {0.0f, 1.0f, 2.0f, 3.0f}) {
      const regSettings_float set = pidSet(type, 1.3, 0.4, 0.07, filter, 8, 0.6);
      const LoopResponse loop({1, 0.5, 0, 0}, set, T);
      for (double w : {0.5, 9.0, 80.0}) {
        for (bool onSetpoint : {false, true}) {
          Regulator law(set, T);
          law.reset();
          std::vector<double> du;
          double previous = 0;
          for (int k = 0; k < 6000; ++k) {
            const double x = 0.01 * std::cos(w * k * T);
            const double u = onSetpoint ? law.step(x, 0) : law.step(0, x);
            du.push_back(u - previous);
            previous = u;
          }
          const Complex c = onSetpoint ? loop.setpoint(w) : -loop.feedback(w);
          const Complex expected = 0.01 * c * (1.0 - std::polar(1.0, -w * T));
          // Not a whole number of cycles: compare sample by sample.
          for (int k = 5000; k < 6000; ++k)
            ASSERT_NEAR(du[k], std::real(expected * std::polar(1.0, w * k * T)), 1e-9)
                << int(type) << " filter " << filter << " w " << w << " setpoint " << onSetpoint;
        }
      }
    }
  }
}

TEST(LoopResponse, PLoopOnFirstOrderPlantHasItsClosedForms) {
  // L = g/(z - a), g = Kp K (1 - a): |S| peaks at ω = π/T, (1 + a)/(1 + a - g);
  // |T| at z = sign(a - g), g/(1 - |a - g|); the phase crossing is at π/T
  // with |L| = g/(1 + a); |L| = 1 where cos ωT = (1 + a² - g²)/(2a).
  const double K = 2, tau = 0.5, a = std::exp(-T / tau);
  for (float kp : {0.6f, 1.0f, 5.0f, 12.0f, 15.0f}) {  // the set holds floats
    SCOPED_TRACE(kp);
    const double g = kp * K * (1 - a);
    const std::optional<Robustness> r =
        loopRobustness({K, tau, 0, 0}, pidSet(REGUL_PSD, kp, 0, 0, 0, 0));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->stable);
    EXPECT_NEAR(r->ms, (1 + a) / (1 + a - g), 1e-9);
    EXPECT_NEAR(r->mt, g / (1 - std::fabs(a - g)), 1e-9);
    ASSERT_TRUE(r->gainMarginDb);
    EXPECT_NEAR(*r->gainMarginDb, 20 * std::log10((1 + a) / g), 1e-6);
    if (g > 1 - a) {
      const double theta = std::acos((1 + a * a - g * g) / (2 * a));
      ASSERT_TRUE(r->crossover);
      EXPECT_NEAR(*r->crossover, theta / T, 1e-6);
      const double pm = kPi - std::arg(std::polar(1.0, theta) - a);
      EXPECT_NEAR(*r->phaseMarginDeg, pm * 180 / kPi, 1e-5);
      EXPECT_NEAR(*r->delayMargin, pm / (theta / T), 1e-6);
    } else {
      EXPECT_FALSE(r->crossover);  // |L| < 1 everywhere
      EXPECT_FALSE(r->phaseMarginDeg);
      EXPECT_FALSE(r->delayMargin);
    }
  }
  // g beyond 1 + a puts the pole a - g outside the unit circle.
  const double kpUnstable = 1.05 * (1 + a) / (K * (1 - a));
  EXPECT_FALSE(loopRobustness({K, tau, 0, 0}, pidSet(REGUL_PSD, kpUnstable, 0, 0, 0, 0))->stable);
}

// The plant the emulated board runs, with a little dead time, under a PID.
const LagModel kPlant{1.0, 0.5, 0.1, 1.6 * T};

// The closed loop of the law and the simulator with a disturbance d added
// to the output the regulator reads: returns that output (S d) and the
// plant's (−T d).
void disturbedLoop(const LagModel& model, const regSettings_float& set,
                   const std::vector<double>& d, std::vector<double>& seen,
                   std::vector<double>& plantOut) {
  Regulator law(set, T);
  law.reset();
  LagModelSimulator plant(model, T, 0);
  seen.clear();
  plantOut.clear();
  for (double dk : d) {
    const double y = plant.output();
    seen.push_back(y + dk);
    plantOut.push_back(y);
    plant.step(law.step(0, y + dk));
  }
}

TEST(LoopResponse, PeaksAgreeWithTheSensitivityMeasuredBySimulation) {
  for (float filter : {0.0f, 2.0f}) {
    const regSettings_float set = pidSet(REGUL_PSD, 4.0, 0.45, 0.06, filter, 10);
    const Robustness r = *loopRobustness(kPlant, set);
    ASSERT_TRUE(r.stable);
    const std::size_t settle = 2048, cycles = 2048;
    double ms = 0, mt = 0;
    for (int bin = 1; bin < 1024; bin += 3) {
      const double w = 2 * kPi * bin / (cycles * T);
      std::vector<double> d(settle + cycles), seen, plantOut;
      for (std::size_t k = 0; k < d.size(); ++k) d[k] = 0.01 * std::cos(w * k * T);
      disturbedLoop(kPlant, set, d, seen, plantOut);
      ms = std::max(ms, std::abs(phasor(seen, settle, w)) / 0.01);
      mt = std::max(mt, std::abs(phasor(plantOut, settle, w)) / 0.01);
    }
    EXPECT_NEAR(ms, r.ms, 0.01 * r.ms) << filter;
    EXPECT_NEAR(mt, r.mt, 0.01 * r.mt) << filter;
    EXPECT_GT(r.ms, 1.2);  // a peak worth comparing
  }
}

// Whether a small setpoint step settles on `model` under `set` (the error of
// the last quarter below 1 % of the step) or grows (beyond 10 steps).
bool settles(const LagModel& model, regSettings_float set) {
  set.iW = 0.01f;
  Regulator law(set, T);
  law.reset();
  LagModelSimulator plant(model, T, 0);
  double lastError = 0;
  const int n = 20000;
  for (int k = 0; k < n; ++k) {
    const double y = plant.output();
    if (k > 3 * n / 4) lastError = std::max(lastError, std::fabs(y - set.iW));
    plant.step(law.step(set.iW, y));
  }
  EXPECT_TRUE(lastError < 0.01 * set.iW || lastError > 0.1) << lastError;
  return lastError < 0.01 * set.iW;
}

TEST(LoopResponse, MarginsAreWhereTheSimulatedLoopTurnsUnstable) {
  const regSettings_float set = pidSet(REGUL_BPSD, 4.0, 0.45, 0.06, 2, 10);
  const Robustness r = *loopRobustness(kPlant, set);
  ASSERT_TRUE(r.gainMarginDb && r.delayMargin);
  ASSERT_TRUE(settles(kPlant, set));
  // K scales the whole of Cy.
  const double factor = std::pow(10, *r.gainMarginDb / 20);
  regSettings_float louder = set;
  louder.iK = static_cast<float>(set.iK * factor * 0.97);
  EXPECT_TRUE(settles(kPlant, louder));
  EXPECT_TRUE(loopRobustness(kPlant, louder)->stable);
  louder.iK = static_cast<float>(set.iK * factor * 1.03);
  EXPECT_FALSE(settles(kPlant, louder));
  EXPECT_FALSE(loopRobustness(kPlant, louder)->stable);
  // Extra dead time in the plant.
  LagModel later = kPlant;
  later.deadTime = kPlant.deadTime + 0.95 * *r.delayMargin;
  EXPECT_TRUE(settles(later, set));
  EXPECT_TRUE(loopRobustness(later, set)->stable);
  later.deadTime = kPlant.deadTime + 1.05 * *r.delayMargin;
  EXPECT_FALSE(settles(later, set));
  EXPECT_FALSE(loopRobustness(later, set)->stable);
}

TEST(LoopResponse, OnlyTheLinearLawsHaveFigures) {
  regSettings_float set = pidSet(REGUL_ONOFF, 1, 0, 0, 0, 0);
  EXPECT_FALSE(loopRobustness(kPlant, set));
  set.iRegul = REGUL_NONE;
  EXPECT_FALSE(loopRobustness(kPlant, set));
}

}  // namespace
}  // namespace kestrion
