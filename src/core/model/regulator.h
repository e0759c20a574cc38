// The board's regulators, computed once per sampling period T on the
// setpoint w and the measured output y (both in volts). The result is the
// actuator voltage, limited to +-12 V. The one copy of the law: the emulated
// board runs it, and the tuning assistant predicts a closed loop with it.
//
// PSD, a discrete PID in the standard form with setpoint weighting:
//   P = K (Beta w - y)
//   I accumulates K T / Ti e after each step (no integral when Ti = 0), less
//     Awindup times the excess that the actuator limit cut off, so that a
//     saturated actuator does not wind the integral up
//   D acts on the error e = w - y; Td = 0 switches it off. Filter choice:
//     0 none:               D = K Td / T (e[k] - e[k-1])
//     1 simple filter:      D = K Td / (2T) (e[k] - e[k-2]), a two-step difference
//     2 back differences:   D = Td / (Td + N T) D[k-1] + K Td N / (Td + N T) (e[k] - e[k-1])
//     3 impulse invariant:  a = exp(-N T / Td), D = a D[k-1] + K Td (1 - a) / T (e[k] - e[k-1])
//     (any other value: as 0)
// BPSD: the same, with the derivative on the measured output (-y in place of
//   e), so that a setpoint step gives no derivative kick.
// ON-OFF: +12 V while y is below w - Hyst, -12 V once y rises above w + Hyst,
//   unchanged in between; the first step switches on when y < w.
// Any other type holds the actuator at 0 V.
//
// Contract: no errors; the settings and the period are taken as given (a
// period of 0 is not caught). One thread at a time.
#pragma once

#include "model/settings.h"

namespace kestrion {

class Regulator {
 public:
  // `settings` in engineering units; `period` is the sampling period T in
  // seconds, greater than 0.
  Regulator(const regSettings_float& settings, double period);

  // Before a step response: all memory cleared, as if w and y had been 0.
  void reset();
  // One sampling period: the actuator voltage for this step.
  double step(double w, double y);

 private:
  double pid(double w, double y, bool derivativeOnOutput);
  double derivative(double in);
  double onOff(double w, double y);

  regSettings_float s_;
  double period_;
  double integral_ = 0.0;
  double d_ = 0.0;
  double in1_ = 0.0;  // derivative input one step back
  double in2_ = 0.0;  // two steps back
  bool on_ = false;
  bool first_ = true;
};

}  // namespace kestrion
