// A step's metrics as one line of text, for a report's legend: rise,
// overshoot, settling and IAE as the figures' table writes them (figures.h),
// e.g. "rise 0.75 s, overshoot 1.3 %, settling 1.21 s, IAE 0.420 V·s", and
// what the panel says of a record that oscillates or has not settled, e.g.
// "…; oscillating: ±0.83 V, period 0.41 s".
//
// Contract: no state; any thread.
#pragma once

#include <string>

#include "model/step_analysis.h"

namespace kestrion {

std::string stepSummary(const StepMetrics& metrics);

}  // namespace kestrion
