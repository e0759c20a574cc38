// A measurement's step metrics as a JSON object, made from the figures'
// table (model/figures.h): each figure under its key (seconds, volts,
// percent; null for what is unknown), "settled" and "oscillation"
// ({amplitude, period, cycles, mean} or null): what kestrion-cli prints and
// what a run file keeps as its figures.
//
// Contract: pure functions, any thread; no errors.
#pragma once

#include <nlohmann/json.hpp>

#include "model/step_analysis.h"

namespace kestrion {

nlohmann::ordered_json metricsJson(const StepMetrics& m);

}  // namespace kestrion
