/*
 * Builds the metrics object in assignment order: the flags first, then the figures by walking
 * kFigures, then the oscillation and the sample counts.
 */
#include "model/metrics_json.h"

#include <cmath>

#include "model/figures.h"

namespace kestrion {

namespace {

nlohmann::ordered_json orNull(const std::optional<double>& value) {
  // JSON has no number for NaN or infinity, so a value that is not finite becomes null, the same
  // as an absent one.
  if (!value || !std::isfinite(*value)) return nullptr;
  return *value;
}

}  // namespace

nlohmann::ordered_json metricsJson(const StepMetrics& m) {
  nlohmann::ordered_json j;
  j["timesInSamples"] = m.timesInSamples;
  j["stepDefined"] = m.stepDefined;
  j["settled"] = m.settled;
  for (std::size_t i = 0; i < kFigureCount; ++i)
    j[kFigures[i].jsonKey] = orNull(m.*kFigures[i].value);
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

}  // namespace kestrion
