// A measurement's step metrics as kestrion-cli prints them, made from the
// figures' table (model/figures.h): a JSON object with each figure under its
// key (seconds, volts, percent; null for what is unknown), "settled" and
// "oscillation" ({amplitude, period, cycles, mean} or null), and one line
// of text for standard error.
//
// Contract: pure functions, any thread; no errors.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "model/loop_response.h"
#include "model/step_analysis.h"

namespace kestrion::cli {

nlohmann::ordered_json metricsJson(const StepMetrics& m);
// A figure's value, null when unknown or not finite.
nlohmann::ordered_json numberOrNull(const std::optional<double>& value);

// {"stable", "ms", "mt", "gainMargin" (dB), "phaseMargin" (degrees),
// "delayMargin" (s), "crossover" (rad/s)}, null for an unbounded margin;
// null without figures.
nlohmann::ordered_json robustnessJson(const std::optional<Robustness>& r);

// "rise 0.75 s, overshoot 1.3 %, settling 1.22 s, error 0.00 V, IAE 1.234 V·s,
// ITAE 0.456 V·s², 255 of 255 samples", then what the panel says of a
// record that has not settled or oscillates; times in samples when T is
// unknown.
std::string metricsSummary(const StepMetrics& m);

}  // namespace kestrion::cli
