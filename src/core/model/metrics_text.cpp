// Metric texts, built from integers so that no locale puts a comma in them.
#include "model/metrics_text.h"

#include <cmath>
#include <cstdio>

#include "model/settings_fields.h"

namespace kestrion {

namespace {

constexpr int kMaxDecimals = 9;

// Times: hundredths of a second, or tenths of a sample.
int timeDecimals(const StepMetrics& m) {
  return m.timesInSamples ? 1 : 2;
}

std::string withUnit(std::optional<double> value, int decimals, const char* unit) {
  std::string text = fixedText(value, decimals);
  if (value && unit[0] != '\0') text.append(" ").append(unit);
  return text;
}

std::string timeText(const StepMetrics& m, std::optional<double> value) {
  return withUnit(value, timeDecimals(m), m.timesInSamples ? "" : "s");
}

// As the form shows the type.
const char* regulatorName(int8_t iRegul) {
  const RegulatorType* type = shownRegulatorType(iRegul);
  return type ? type->name : "none";
}

// Parameters as the form shows them after a set: up to 6 digits, no
// trailing zeros.
std::string parameterText(float value) {
  std::string text = fixedText(value, 6);
  if (text.find('.') == std::string::npos) return text;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

std::string fixedText(std::optional<double> value, int decimals) {
  if (!value || !std::isfinite(*value)) return TXT_UNKNOWN;
  decimals = decimals < 0 ? 0 : decimals > kMaxDecimals ? kMaxDecimals : decimals;
  double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const double scaled = std::round(std::fabs(*value) * scale);
  if (scaled > 9e15) return TXT_UNKNOWN;  // beyond exact integers: nothing sane to show
  const auto units = static_cast<long long>(scaled);
  const long long whole = units / static_cast<long long>(scale);
  const long long fraction = units % static_cast<long long>(scale);
  char text[64];
  if (decimals > 0)
    std::snprintf(text, sizeof text, "%s%lld.%0*lld", *value < 0 && units != 0 ? "-" : "", whole,
                  decimals, fraction);
  else
    std::snprintf(text, sizeof text, "%s%lld", *value < 0 && units != 0 ? "-" : "", whole);
  return text;
}

std::string metricsLine(const StepMetrics& m) {
  return "Rise " + timeText(m, m.riseTime) + "   Overshoot " +
         withUnit(m.overshootPercent, 1, "%") + "   Settling " + timeText(m, m.settlingTime) +
         "   Error " + withUnit(m.steadyStateError, 2, "V");
}

std::string detailLine(const StepMetrics& m) {
  std::string line = "IAE " + withUnit(m.iae, 3, m.timesInSamples ? "" : "V\u00b7s") + "   " +
                     std::to_string(m.received) + " of " + std::to_string(m.requested) + " samples";
  if (m.timesInSamples) line += "   " + std::string(TXT_LOAD_FOR_SECONDS);
  return line;
}

std::string cursorLine(float number, float w, float y, float u, std::optional<double> period) {
  std::string line = "Sample " + fixedText(number, 0);
  if (period) line += ":   t " + fixedText(number * *period, 3) + " s";
  return line + "   W " + fixedText(w, 2) + " V   Y " + fixedText(y, 2) + " V   U " +
         fixedText(u, 2) + " V";
}

std::string robustnessText(const Robustness& r) {
  const auto bounded = [](std::optional<double> v, int decimals, const char* unit) {
    return v ? withUnit(v, decimals, unit) : std::string("\u221e");
  };
  if (!r.stable) return "unstable loop, Ms " + fixedText(r.ms, 2);
  return "Ms " + fixedText(r.ms, 2) + ", Mt " + fixedText(r.mt, 2) + ", GM " +
         bounded(r.gainMarginDb, 1, "dB") + ", PM " +
         (r.phaseMarginDeg ? fixedText(r.phaseMarginDeg, 0) + "\u00b0" : "\u221e") + ", DM " +
         bounded(r.delayMargin, 3, "s");
}

std::string suggestionText(const LagModel& model, double nrmsePercent, const StepMetrics& predicted,
                           const std::optional<Robustness>& robustness, bool limited) {
  return "Model K " + fixedText(model.gain, 2) + ", T1 " + fixedText(model.tau1, 2) + " s, T2 " +
         fixedText(model.tau2, 2) + " s, L " + fixedText(model.deadTime, 2) + " s (fit " +
         fixedText(nrmsePercent, 1) + " %). Predicted: rise " +
         timeText(predicted, predicted.riseTime) + ", overshoot " +
         withUnit(predicted.overshootPercent, 1, "%") +
         (robustness ? "; " + robustnessText(*robustness) : std::string()) + ". In the form" +
         (limited ? ", cut to the board's range" : "") + ", unsent.";
}

const char* const kRunColumns[kRunColumnCount] = {
    "Run",  "Time", "Type",      "K",        "Ti",  "Td", "N",
    "Beta", "Rise", "Overshoot", "Settling", "IAE", "Ms", "PM",
};

std::vector<std::string> runRow(const Run& run, const std::string& clock) {
  const StepMetrics& m = run.metrics;
  std::vector<std::string> row = {std::to_string(run.number), clock};
  if (run.settings) {
    const regSettings_float& s = *run.settings;
    row.push_back(regulatorName(s.iRegul));
    for (float value : {s.iK, s.iTi, s.iTd, s.iN, s.iBeta}) row.push_back(parameterText(value));
  } else {
    row.push_back("unknown");
    for (int i = 0; i < 5; ++i) row.push_back(TXT_UNKNOWN);
  }
  // The table sets runs in samples beside runs in seconds, with no hint
  // beside it as in the panel: each time names its unit.
  const char* const timeUnit = m.timesInSamples ? "samples" : "s";
  row.push_back(withUnit(m.riseTime, timeDecimals(m), timeUnit));
  row.push_back(withUnit(m.overshootPercent, 1, "%"));
  row.push_back(withUnit(m.settlingTime, timeDecimals(m), timeUnit));
  row.push_back(fixedText(m.iae, 3));
  // The loop of the run's set on the plant identified from the run.
  const std::optional<Robustness>& r = run.robustness;
  if (r && !r->stable) {
    row.push_back("unstable");
    row.push_back(TXT_UNKNOWN);
  } else {
    row.push_back(r ? fixedText(r->ms, 2) : TXT_UNKNOWN);
    row.push_back(!r                  ? TXT_UNKNOWN
                  : r->phaseMarginDeg ? fixedText(r->phaseMarginDeg, 0) + "\u00b0"
                                      : "\u221e");
  }
  return row;
}

}  // namespace kestrion
