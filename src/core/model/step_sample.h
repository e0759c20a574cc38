// One received sample of a measurement, in volts, as the step figures, the
// oscillation finder and the identification read it; and the converters'
// scale (converter_scale.h) they judge sizes by.
//
// Contract: plain values; no errors, any thread.
#pragma once

#include "model/converter_scale.h"

namespace kestrion {

struct StepSample {
  unsigned number;  // sample id, 0..255
  double w;         // setpoint, V
  double y;         // measured output (ADC reading), V
  double u;         // actuator (DAC reading), V
};

// The actuator level counted as "at the limit".
constexpr double kActuatorLimitShareLevelV = 11.9;

}  // namespace kestrion
