#include "cli/metrics_json.h"

#include <cmath>

#include "model/metrics_text.h"

namespace kestrion::cli {

namespace {

nlohmann::ordered_json orNull(const std::optional<double>& value) {
  if (!value || !std::isfinite(*value)) return nullptr;
  return *value;
}

}  // namespace

nlohmann::ordered_json robustnessJson(const std::optional<Robustness>& r) {
  if (!r) return nullptr;
  nlohmann::ordered_json j;
  j["stable"] = r->stable;
  j["ms"] = orNull(r->ms);
  j["mt"] = orNull(r->mt);
  j["gainMargin"] = orNull(r->gainMarginDb);
  j["phaseMargin"] = orNull(r->phaseMarginDeg);
  j["delayMargin"] = orNull(r->delayMargin);
  j["crossover"] = orNull(r->crossover);
  return j;
}

std::string metricsSummary(const StepMetrics& m) {
  const bool s = !m.timesInSamples;
  const auto time = [&](const std::optional<double>& v) {
    return fixedText(v, s ? 2 : 1) + (v ? (s ? " s" : " samples") : "");
  };
  const auto with = [](const std::optional<double>& v, int decimals, const char* unit) {
    return fixedText(v, decimals) + (v ? unit : "");
  };
  return "rise " + time(m.riseTime) + ", overshoot " + with(m.overshootPercent, 1, " %") +
         ", settling " + time(m.settlingTime) + ", error " + with(m.steadyStateError, 2, " V") +
         ", IAE " + with(m.iae, 3, s ? " V\u00b7s" : " V\u00b7samples") + ", ITAE " +
         with(m.itae, 3, s ? " V\u00b7s\u00b2" : " V\u00b7samples\u00b2") + ", " +
         std::to_string(m.received) + " of " + std::to_string(m.requested) + " samples" +
         (s ? "" : " (times in samples: give --tvz for seconds)");
}

}  // namespace kestrion::cli
