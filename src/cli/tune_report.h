// What `kestrion-cli tune` prints: the identified model, the suggestion and
// a table of every set tried with its measured metrics, as text or as one
// JSON object.
//
// Contract: pure functions, any thread; no errors.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "tune/tuner.h"

namespace kestrion::cli {

// "in force", "suggestion", "refinement".
const char* trialKindName(TrialKind kind);

// `applied`: the best set was written to the board at the end.
std::string tuneReportText(const TuneResult& r, bool applied);
nlohmann::ordered_json tuneReportJson(const TuneResult& r, bool applied);

}  // namespace kestrion::cli
