// A step's metrics as one line of text, for a report's legend: rise,
// overshoot, settling and IAE, e.g. "rise 0.75 s, overshoot 1.30 %,
// settling 1.21 s, IAE 0.42 V s"; unknown figures read "unknown", and times
// in samples say "samples".
//
// Contract: two decimals, a point whatever the locale. No state; any thread.
#pragma once

#include <string>

#include "model/step_analysis.h"

namespace kestrion {

std::string stepSummary(const StepMetrics& metrics);

}  // namespace kestrion
