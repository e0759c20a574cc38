// The noise on a record's output, told apart from its motion: the second
// differences Y(k+1) − 2Y(k) + Y(k−1) of white noise σ have the standard
// deviation σ √6, while a smooth response adds little to them. The median of
// their magnitudes, scaled to a standard deviation (× 1.4826), ignores the
// few corners where a step or a switching bends the trace.
//
// Contract: no errors; fewer than 3 samples give 0. Pure, any thread.
#pragma once

#include <cstddef>

#include "model/step_sample.h"

namespace kestrion {

// σ of the output's noise in volts.
double outputNoise(const StepSample* samples, std::size_t count);

}  // namespace kestrion
