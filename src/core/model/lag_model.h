// The plant model the tuning assistant fits and predicts with:
//
//   G(s) = K e^(-L s) / ((T1 s + 1)(T2 s + 1)),   T1, T2, L >= 0 seconds,
//
// (T2 = 0: first order with dead time) and its simulation one sampling
// period T at a time, as the board drives a plant: the actuator value given
// for a period is held over it (zero-order hold) and reaches the lags L
// later; each period the lags advance by their exact solution, so nothing
// is lost to discretisation. A dead time of d·T + f·T (0 <= f < 1) makes
// each period see the input of d + 1 periods back for its first f·T and
// the input of d periods back for the rest.
//
// The simulation starts at rest at a given output y0: both lags at y0 and
// every input before the first one equal to y0 / K (what held them there).
//
// Contract: no errors; negative times count as 0, a period that is not
// greater than 0 is not caught. Plain values, one thread at a time.
#pragma once

#include <cstddef>
#include <vector>

namespace kestrion {

struct LagModel {
  double gain = 1.0;      // K, output volts per actuator volt
  double tau1 = 0.0;      // T1, s; the larger lag
  double tau2 = 0.0;      // T2, s; 0 for first order
  double deadTime = 0.0;  // L, s
};

// The lags' exact solution over a hold of `seconds` toward a target r
// (K times the input held): x1 the first lag, x2 the second (the output),
//   x1' = r + (x1 - r) e1,   x2' = r + (x1 - r) phi + (x2 - r) e2.
struct LagHold {
  double e1, e2, phi;
};
LagHold lagHold(double tau1, double tau2, double seconds);

class LagModelSimulator {
 public:
  LagModelSimulator(const LagModel& model, double period, double y0);

  // The output now, at the start of the next period.
  double output() const { return x2_; }
  // Holds `u` over the next period; the output then is the one at its end.
  void step(double u);

 private:
  void apply(const LagHold& h, double target);

  double gain_;
  unsigned wholeDelay_;
  bool fractional_;
  LagHold early_, late_;      // the first f·T and the rest of a period
  std::vector<double> line_;  // the last wholeDelay_ + 2 targets K·u, a ring
  std::size_t newest_ = 0;
  double x1_, x2_;
};

// The model's output at the start of each of the periods 0..u.size(), driven
// by u[k] over period k, from rest at y0: u.size() + 1 values, y0 first.
std::vector<double> simulateLagModel(const LagModel& model, double period, double y0,
                                     const std::vector<double>& u);

}  // namespace kestrion
