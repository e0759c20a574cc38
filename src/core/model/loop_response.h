// The loop the board closes around a plant model, as it is sampled: its
// frequency response at z = e^(jωT) and the robustness figures read off it.
//
// Plant P(z): the LagModel (lag_model.h) driven through the board's hold
// (the actuator value held over each period T) with its dead time as d whole
// periods and a fraction f, exactly as LagModelSimulator runs it:
//   x[k+1] = Φ x[k] + Γl u[k−d] + Φl Γe u[k−d−1],   y[k] = x2[k],
// Γe the hold over the first f·T, Φl and Γl over the rest of the period.
// Regulator: the board's law (regulator.h) where the actuator does not limit:
//   u = Cw(z) w − Cy(z) y,
//   Cy = K + K T/Ti · 1/(z − 1) (no term when Ti = 0) + D(z),
//   D(z) of the difference filter: 0 K Td/T (1 − z^−1); 1 K Td/(2T)(1 − z^−2);
//   2 and 3 b (1 − z^−1)/(1 − a z^−1) with the law's a and b; 0 when Td = 0.
//   Cw = K Beta + the integral term + D(z) for PSD; BPSD has no D in Cw.
// The open loop L = Cy P, sensitivity S = 1/(1 + L), complementary T = L S.
//
// Robustness over 0 < ω ≤ π/T (the Nyquist frequency):
// - stable: the closed loop's poles all lie inside the unit circle, by the
//   winding of 1 + L around 0 (the argument principle on the unit circle,
//   passing outside the integrator's pole at z = 1).
// - ms, mt: the peaks of |S| and |T|.
// - crossover: where |L| falls through 1; of several, the one with the least
//   phase margin. phaseMargin = 180° + arg L there, in (−180°, 180°].
// - delayMargin: the least extra dead time τ, taken as the factor e^(−jωτ),
//   that brings L to −1: min over the crossovers of the phase margin (rad) / ω.
// - gainMargin: 20 log10 (1/|L|) at the phase crossing (L on the negative
//   real axis) with the largest |L| below 1, in dB.
// A figure that does not exist (|L| never reaches 1, L never crosses the
// negative real axis below 1) is nullopt: that margin is unbounded.
//
// Contract:
// - Errors: none. ON-OFF and "none" have no linear law: loopRobustness gives
//   nullopt for them. A period not greater than 0 is not caught.
// - Pure values, any thread.
#pragma once

#include <complex>
#include <optional>

#include "model/lag_model.h"
#include "model/settings.h"

namespace kestrion {

class LoopResponse {
 public:
  // `period` T in seconds, greater than 0; the set's type is taken as PSD
  // or BPSD (any other as PSD).
  LoopResponse(const LagModel& model, const regSettings_float& set, double period);

  double period() const { return period_; }
  double nyquist() const;  // π/T, rad/s

  // ω in rad/s.
  std::complex<double> plant(double omega) const;
  std::complex<double> feedback(double omega) const;  // Cy
  std::complex<double> setpoint(double omega) const;  // Cw
  std::complex<double> openLoop(double omega) const;  // feedback × plant

  // The integral's gain K T/Ti (0 without an integral): L's pole at z = 1.
  double integralGain() const { return integral_; }
  // The longest time constant of plant and regulator together, s.
  double slowestTime() const { return slowest_; }

 private:
  std::complex<double> integral(std::complex<double> z) const;
  std::complex<double> derivative(std::complex<double> zInverse) const;

  double period_;
  // Plant: lower-triangular Φ = [[a1, 0], [b, a2]], input vectors.
  double a1_, a2_, b_;
  double late1_, late2_;    // Γl
  double early1_, early2_;  // Φl Γe
  unsigned delay_;          // d
  // Regulator.
  double k_, beta_, integral_, td_;
  int filter_;              // 0..3 as the law reads iFltr
  double dA_ = 0, dB_ = 0;  // filters 2 and 3
  bool derivativeOnOutput_;
  double slowest_;
};

struct Robustness {
  bool stable = false;
  double ms = 0, mt = 0;
  std::optional<double> gainMarginDb;
  std::optional<double> phaseMarginDeg;
  std::optional<double> delayMargin;  // s
  std::optional<double> crossover;    // rad/s
};

// PSD and BPSD; ON-OFF and "none" have no linear law.
bool hasLinearLaw(const regSettings_float& set);

Robustness loopRobustness(const LoopResponse& loop);
// The set at the period the board runs it at (boardSamplingPeriod); nullopt
// for a type without a linear law.
std::optional<Robustness> loopRobustness(const LagModel& model, const regSettings_float& set);

}  // namespace kestrion
