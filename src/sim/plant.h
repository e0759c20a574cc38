// The emulated board's plant: two first-order lags in series,
//
//   G(s) = gain / ((tau1 s + 1)(tau2 s + 1)),
//
// driven by the actuator voltage, which the board limits to +-12 V. Each
// sampling period the actuator is held constant (zero-order hold) and the
// lags are advanced by their exact solution, so the step response does not
// depend on how finely time is cut.
//
// Contract: no errors and no checks; a model with tau1 equal to tau2 divides
// by zero. One thread at a time.
#pragma once

#include "model/actuator.h"

namespace kestrion::sim {

struct PlantModel {
  double gain = 1.0;
  double tau1 = 0.5;  // seconds
  double tau2 = 0.1;  // seconds; must differ from tau1
};

class Plant {
 public:
  explicit Plant(const PlantModel& model = {}) : model_(model) {}

  // Back to rest: both lags at 0 V.
  void reset() { x1_ = x2_ = 0.0; }
  // The measured output, in volts.
  double output() const { return x2_; }
  // Holds `u` volts (limited to the actuator's range) for `seconds`.
  void hold(double u, double seconds);

 private:
  PlantModel model_;
  double x1_ = 0.0;  // output of the first lag
  double x2_ = 0.0;  // output of the second lag, the measured output
};

}  // namespace kestrion::sim
