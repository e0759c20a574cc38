// The step metrics as the panel and the runs table show them: short lines of
// fixed-point numbers with their units, "—" for what is unknown, the same in
// every locale.
//
// Contract: pure functions, any thread; texts are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/lag_model.h"
#include "model/loop_response.h"
#include "model/run_history.h"
#include "model/step_analysis.h"

namespace kestrion {

// Shown for a metric that is unknown.
constexpr const char* TXT_UNKNOWN = "\u2014";
constexpr const char* TXT_LOAD_FOR_SECONDS = "Load regulator for times in seconds";

// `value` with `decimals` digits after the point and no exponent, or "—".
std::string fixedText(std::optional<double> value, int decimals);

// The panel's first line: rise, overshoot, settling, steady-state error.
std::string metricsLine(const StepMetrics& m);
// The panel's second line: IAE and the samples received of requested, and
// the hint when times are in samples.
std::string detailLine(const StepMetrics& m);

// The cursor read-out: the sample under the mouse, its time (in seconds when
// the period is known) and its W, Y and U.
std::string cursorLine(float number, float w, float y, float u, std::optional<double> period);

// "Ms 1.52, Mt 1.08, GM 9.8 dB, PM 54°, DM 0.051 s" ("GM ∞" and the like
// for an unbounded margin); "unstable loop, Ms 3.10" when the loop is not
// stable.
std::string robustnessText(const Robustness& r);

// The status line after Suggest: the model, its fit, what the suggested set
// is predicted to do, and how robust its loop is.
std::string suggestionText(const LagModel& model, double nrmsePercent, const StepMetrics& predicted,
                           const std::optional<Robustness>& robustness, bool limited);

// "PSD", "BPSD", "ON-OFF", or "none" for any other type.
const char* regulatorName(int8_t type);

// "16, 31..49": ascending ids, consecutive ones written as a range.
std::string idRanges(const std::vector<unsigned>& ids);

// The runs table's columns, and one row of text a run.
extern const char* const kRunColumns[14];
constexpr std::size_t kRunColumnCount = 14;
// `clock` is the time of day the run was taken, as the front end writes it.
std::vector<std::string> runRow(const Run& run, const std::string& clock);

}  // namespace kestrion
