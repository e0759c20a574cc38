// Step metrics as a legend line.
#include "model/step_summary.h"

#include <cmath>
#include <cstdio>

namespace kestrion {

namespace {

// Two decimals through integers, so that no locale's comma gets in.
void append(std::string& text, const char* name, const std::optional<double>& value,
            const char* unit) {
  if (!text.empty()) text += ", ";
  text += name;
  if (!value || !std::isfinite(*value)) {
    text += " unknown";
    return;
  }
  const long long hundredths = std::llround(std::fabs(*value) * 100);
  char number[48];
  std::snprintf(number, sizeof number, " %s%lld.%02lld", *value < 0 && hundredths != 0 ? "-" : "",
                hundredths / 100, hundredths % 100);
  text += number;
  text += unit;
}

}  // namespace

std::string stepSummary(const StepMetrics& m) {
  const char* time = m.timesInSamples ? " samples" : " s";
  std::string text;
  append(text, "rise", m.riseTime, time);
  append(text, "overshoot", m.overshootPercent, " %");
  append(text, "settling", m.settlingTime, time);
  append(text, "IAE", m.iae, m.timesInSamples ? " V samples" : " V s");
  return text;
}

}  // namespace kestrion
