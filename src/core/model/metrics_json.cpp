#include "model/metrics_json.h"

#include <cmath>

namespace kestrion {

namespace {

nlohmann::ordered_json orNull(const std::optional<double>& value) {
  if (!value || !std::isfinite(*value)) return nullptr;
  return *value;
}

}  // namespace

nlohmann::ordered_json metricsJson(const StepMetrics& m) {
  nlohmann::ordered_json j;
  j["timesInSamples"] = m.timesInSamples;
  j["stepDefined"] = m.stepDefined;
  j["y0"] = orNull(m.y0);
  j["yf"] = orNull(m.yf);
  j["step"] = orNull(m.step);
  j["riseTime"] = orNull(m.riseTime);
  j["settlingTime"] = orNull(m.settlingTime);
  j["overshootPercent"] = orNull(m.overshootPercent);
  j["undershootPercent"] = orNull(m.undershootPercent);
  j["peak"] = orNull(m.peak);
  j["peakTime"] = orNull(m.peakTime);
  j["steadyStateError"] = orNull(m.steadyStateError);
  j["steadyStateErrorPercent"] = orNull(m.steadyStateErrorPercent);
  j["iae"] = orNull(m.iae);
  j["ise"] = orNull(m.ise);
  j["itae"] = orNull(m.itae);
  j["atLimitPercent"] = orNull(m.atLimitPercent);
  j["received"] = m.received;
  j["requested"] = m.requested;
  j["missingIds"] = m.missingIds;
  return j;
}

}  // namespace kestrion
