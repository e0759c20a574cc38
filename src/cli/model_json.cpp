/*
 * Renders an identified plant as JSON or as text lines, the JSON with the model's values
 * unrounded.
 */
#include "cli/model_json.h"

#include "model/figures.h"

namespace kestrion::cli {

nlohmann::ordered_json modelJson(const LagModel& model) {
  return {{"K", model.gain}, {"T1", model.tau1}, {"T2", model.tau2}, {"L", model.deadTime}};
}

// Starting from array() makes an empty list print as [], where a default-made value would be null.
nlohmann::ordered_json warningsJson(const std::vector<IdentifyWarning>& warnings) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const IdentifyWarning& w : warnings) out.push_back(identifyWarningText(w));
  return out;
}

// Every line, the last included, ends in a newline, so warnings follow the model line directly.
std::string identificationText(const Identification& id) {
  const LagModel& m = id.model;
  std::string out = "Model: K " + fixedText(m.gain, 3) + ", T1 " + fixedText(m.tau1, 3) +
                    " s, T2 " + fixedText(m.tau2, 3) + " s, L " + fixedText(m.deadTime, 3) +
                    " s, fit error " + fixedText(id.fitErrorPercent, 2) + " %\n";
  for (const IdentifyWarning& w : id.warnings) out += "Warning: " + identifyWarningText(w) + "\n";
  return out;
}

}  // namespace kestrion::cli
