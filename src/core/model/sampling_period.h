// The sampling period a board runs at for a set of settings: Tvz as the
// board receives it (limited and quantised to 1/256 s), where a Tvz field of
// 0 runs at one step, 1/256 s.
//
// Contract: no errors (the conversion limits what it cannot carry); pure,
// any thread.
#pragma once

#include "model/settings.h"

namespace kestrion {

constexpr double kTvzStepSeconds = 1.0 / kTvzScale.counts;

double boardSamplingPeriod(const regSettings_float& settings);

}  // namespace kestrion
