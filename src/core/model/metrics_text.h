// The step metrics as the panel and the runs table show them, made from the
// figures' table (figures.h): short lines of fixed-point numbers with their
// units, "—" for what is unknown, the same in every locale.
//
// Contract: pure functions, any thread; texts are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/figures.h"
#include "model/identification.h"
#include "model/lag_model.h"
#include "model/loop_response.h"
#include "model/step_analysis.h"

namespace kestrion {

constexpr const char* TXT_LOAD_FOR_SECONDS = "Load regulator for times in seconds";

// The panel's first line: rise, overshoot, settling, steady-state error; for
// a step that has not settled the rise and "Not settled in 0.31 s: measure
// longer"; for an oscillating record "Oscillating: ±0.83 V, period 0.41 s".
std::string metricsLine(const StepMetrics& m);
// The panel's second line: IAE and the samples received of requested, the
// noise when it exceeds 1 % of the step (and the record does not
// oscillate), and the hint when times are in samples.
std::string detailLine(const StepMetrics& m);
// "Oscillating: ±0.83 V, period 0.41 s" (the period in samples without T),
// "Not settled in 0.31 s: measure longer", or "" for a settled step or no
// step at all.
std::string judgementText(const StepMetrics& m);
// The same as a summary line's last clause: "; not settled in 0.31 s:
// measure longer", or "".
std::string judgementClause(const StepMetrics& m);

// The cursor read-out: the sample under the mouse, its time (in seconds when
// the period is known) and its W, Y and U.
std::string cursorLine(float number, float w, float y, float u, std::optional<double> period);

// The model and its fit error: "Model K 1.00, T1 0.50 s, T2 0.10 s, L 0.00 s
// (fit error 0.3 %)".
std::string modelText(const LagModel& model, double fitErrorPercent);
// The identification's warnings as sentences, each ending in a full stop,
// with a space between them; "" without any.
std::string warningsText(const std::vector<IdentifyWarning>& warnings);

// "Ms 1.52, Mt 1.08, GM 9.8 dB, PM 54°, DM 0.051 s" ("GM ∞" and the like
// for an unbounded margin); "unstable loop, Ms 3.10" when the loop is not
// stable.
std::string robustnessText(const Robustness& r);

// The status line after Suggest: the model and its fit error, the regulator
// type suggested and what it is predicted to do, how robust its loop is,
// and the identification's warnings.
std::string suggestionText(const Identification& found, int8_t regulator,
                           const StepMetrics& predicted,
                           const std::optional<Robustness>& robustness, bool limited);

// "PSD", "BPSD", "ON-OFF", or "none" for any other type.
const char* regulatorName(int8_t type);

// A parameter as the form shows it after a set: up to 6 decimals, no
// trailing zeros ("2.296875", "0.5", "0").
std::string parameterText(float value);

// "16, 31..49": ascending ids, consecutive ones written as a range.
std::string idRanges(const std::vector<unsigned>& ids);

}  // namespace kestrion
