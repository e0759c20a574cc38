// An identified plant as kestrion-cli prints it: the model's JSON object
// {"K", "T1", "T2", "L"}, its warnings as sentences, and the model's line of
// text with its fit error and warnings.
//
// Contract: pure functions, any thread; no errors.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "model/identification.h"

namespace kestrion::cli {

nlohmann::ordered_json modelJson(const LagModel& model);
nlohmann::ordered_json warningsJson(const std::vector<IdentifyWarning>& warnings);

// "Model: K 1.000, T1 0.500 s, T2 0.100 s, L 0.000 s, fit error 0.02 %" and a
// line for each warning.
std::string identificationText(const Identification& id);

}  // namespace kestrion::cli
