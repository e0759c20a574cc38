/*
 * Turns step metrics and robustness figures into ordered JSON objects, and step metrics also into
 * one line of text. Single figures pass through numberOrNull, so an unknown one keeps its key and
 * reads null. The kFigures table fixes the keys and order of the step figures.
 */
#include "cli/metrics_json.h"

#include <cmath>

#include "model/figures.h"
#include "model/metrics_text.h"

namespace kestrion::cli {

// A known 0.0 stays 0; an absent value, an infinity or a NaN becomes null.
nlohmann::ordered_json numberOrNull(const std::optional<double>& value) {
  if (!value || !std::isfinite(*value)) return nullptr;
  return *value;
}

// Null in place of the object means there were no figures at all; a null inside it concerns that
// one figure.
nlohmann::ordered_json robustnessJson(const std::optional<Robustness>& r) {
  if (!r) return nullptr;
  nlohmann::ordered_json j;
  j["stable"] = r->stable;
  j["ms"] = numberOrNull(r->ms);
  j["mt"] = numberOrNull(r->mt);
  j["gainMargin"] = numberOrNull(r->gainMarginDb);
  j["phaseMargin"] = numberOrNull(r->phaseMarginDeg);
  j["delayMargin"] = numberOrNull(r->delayMargin);
  j["crossover"] = numberOrNull(r->crossover);
  return j;
}

nlohmann::ordered_json metricsJson(const StepMetrics& m) {
  nlohmann::ordered_json j;
  j["timesInSamples"] = m.timesInSamples;
  j["stepDefined"] = m.stepDefined;
  j["settled"] = m.settled;
  // Each table entry holds a member pointer, so a figure added within kFigureCount appears here
  // without a change to the loop.
  for (std::size_t i = 0; i < kFigureCount; ++i)
    j[kFigures[i].jsonKey] = numberOrNull(m.*kFigures[i].value);
  if (m.oscillation)
    j["oscillation"] = {{"amplitude", m.oscillation->amplitude},
                        {"period", m.oscillation->period},
                        {"cycles", m.oscillation->cycles},
                        {"mean", m.oscillation->mean}};
  else
    j["oscillation"] = nullptr;
  j["received"] = m.received;
  j["requested"] = m.requested;
  j["missingIds"] = m.missingIds;
  return j;
}

std::string metricsSummary(const StepMetrics& m) {
  std::string line = figuresLine(m, {Figure::Rise, Figure::Overshoot, Figure::Settling,
                                     Figure::Error, Figure::Iae, Figure::Itae}) +
                     ", " + std::to_string(m.received) + " of " + std::to_string(m.requested) +
                     " samples";
  line += judgementClause(m);
  if (m.timesInSamples) line += " (times in samples: give --tvz for seconds)";
  return line;
}

}  // namespace kestrion::cli
