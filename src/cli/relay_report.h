// What `kestrion-cli relay` prints: the limit cycle, its frequency-response
// point, the ultimate gain and period, the suggestion, and the set the
// board holds afterwards, as text or as one JSON object.
//
// Contract: pure functions, any thread; no errors.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/lag_model.h"
#include "model/relay_analysis.h"
#include "model/relay_check.h"
#include "model/relay_suggestion.h"

namespace kestrion::cli {

struct RelayReport {
  regSettings_float relaySet = {};  // the experiment's set, as sent
  unsigned samples = 0;             // received
  RelayAnalysis analysis;           // error None for a report
  RelaySuggestion suggestion;
  bool restored = false;  // the set in force is back on the board
  // The step model checked against the point, when there is one.
  std::optional<LagModel> model;
  std::string modelSource;  // the export file, or "the step run"
  ModelCheck check;
};

std::string relayReportText(const RelayReport& r);
nlohmann::ordered_json relayReportJson(const RelayReport& r);

}  // namespace kestrion::cli
