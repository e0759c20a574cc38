/*
 * Writes one relay run's report twice over, as text for reading and as a JSON object. Both take
 * the analysis, the suggestion, the optional model comparison and the restored flag from the same
 * RelayReport, and compute no results of their own. The text rounds its numbers, while the JSON
 * passes the analysis and model values on as they are. A suggestion or model that is absent is
 * still accounted for in the JSON by a null.
 */
#include "cli/relay_report.h"

#include <cstdio>

#include "cli/settings_text.h"

namespace kestrion::cli {

namespace {

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Four significant digits suit gains, whose size is not known beforehand: 12.3456 prints as 12.35,
// and a very small value keeps its digits where fixed decimals would show zeros.
std::string significant(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4g", v);
  return buf;
}

// The plus sign is always printed, so a difference shows its direction: 3.21 with one decimal
// gives +3.2.
std::string signedFixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%+.*f", decimals, v);
  return buf;
}

// Measured and model points share this shape, so a reader can compare them key by key.
nlohmann::ordered_json pointJson(const FrequencyPoint& p) {
  return {{"frequency", p.frequency}, {"gain", p.gain}, {"phase", p.phase}};
}

}  // namespace

std::string relayReportText(const RelayReport& r) {
  const RelayAnalysis& a = r.analysis;
  std::string t;
  t += "Relay: ON-OFF, hysteresis " + shortestFloat(r.relaySet.iHyst) + " V, W " +
       shortestFloat(r.relaySet.iW) + " V, Tvz " + shortestFloat(r.relaySet.iTvz) + " s, " +
       std::to_string(r.samples) + " samples\n";
  // endSample is one past the last sample analysed, hence the minus one: a first of 40 and an end
  // of 240 print as 40 to 239.
  t += "Limit cycle: " + std::to_string(a.cycles) + " cycles, " + std::to_string(a.cyclesAnalysed) +
       " analysed (samples " + std::to_string(a.firstSample) + " to " +
       std::to_string(a.endSample - 1) + "); period " + fixed(a.period, 3) + " s, amplitude " +
       fixed(a.amplitude, 3) + " V, relay " + fixed(a.relayAmplitude, 2) + " V\n";
  t += "Point: " + fixed(a.point.frequency, 3) + " rad/s, gain " + significant(a.point.gain) +
       ", phase " + fixed(a.point.phase, 1) + " deg\n";
  t += "Ultimate from the point: Ku " + significant(a.ultimateGain) + ", Pu " +
       fixed(a.ultimatePeriod, 3) + " s\n";
  t += "Describing function 4d/(pi a) (no hysteresis, no bias): Ku " +
       significant(a.describingFunctionGain) + "\n";
  const RelaySuggestion& s = r.suggestion;
  // The set is printed only when the error is None; otherwise the reason takes its place. The
  // values come from asSent, the same set the JSON reports, and limited adds the note that the
  // range cut them.
  if (s.error == RelaySuggestError::None) {
    t += std::string("Suggestion (") + kRelayRuleName + "): PSD K=" + shortestFloat(s.asSent.iK) +
         " Ti=" + shortestFloat(s.asSent.iTi) + " Td=" + shortestFloat(s.asSent.iTd) +
         " N=" + shortestFloat(s.asSent.iN) + " Beta=" + shortestFloat(s.asSent.iBeta) +
         " Awindup=" + shortestFloat(s.asSent.iAwindup) +
         " filter=" + shortestFloat(s.asSent.iFltr) +
         (s.limited ? " (cut to the board's range)" : "") + "\n";
  } else {
    t += std::string("Suggestion: none. ") + relaySuggestErrorText(s.error) + "\n";
  }
  // r.check is read only when a model is present, since it holds the comparison with that model.
  if (r.model) {
    const LagModel& m = *r.model;
    const ModelCheck& c = r.check;
    t += "Model from " + r.modelSource + ": K " + significant(m.gain) + ", T1 " + fixed(m.tau1, 3) +
         " s, T2 " + fixed(m.tau2, 3) + " s, L " + fixed(m.deadTime, 3) + " s; at " +
         fixed(c.model.frequency, 3) + " rad/s gain " + significant(c.model.gain) + ", phase " +
         fixed(c.model.phase, 1) + " deg\n";
    t += "Point against the model: gain " + signedFixed(c.gainDifferencePercent, 1) + " %, phase " +
         signedFixed(c.phaseDifferenceDeg, 1) + " deg" +
         (c.disagrees ? ": DISAGREES (beyond 10 % or 10 deg)" : ": agrees") + "\n";
  }
  t += r.restored ? "The set in force is back on the board.\n"
                  : "The set in force could not be written back.\n";
  return t;
}

// Keys keep the order in which they are assigned, because ordered_json does not sort them.
nlohmann::ordered_json relayReportJson(const RelayReport& r) {
  const RelayAnalysis& a = r.analysis;
  nlohmann::ordered_json j;
  j["hysteresis"] = jsonNumber(r.relaySet.iHyst);
  j["samples"] = r.samples;
  j["cycles"] = a.cycles;
  j["cyclesAnalysed"] = a.cyclesAnalysed;
  j["period"] = a.period;
  j["amplitude"] = a.amplitude;
  j["relayAmplitude"] = a.relayAmplitude;
  j["point"] = pointJson(a.point);
  j["ultimate"] = {{"gain", a.ultimateGain}, {"period", a.ultimatePeriod}};
  j["describingFunction"] = {{"gain", a.describingFunctionGain}};
  nlohmann::ordered_json s;
  s["rule"] = kRelayRuleName;
  // "set" is present in both cases, so a reader tests it for null and then finds either "limited"
  // or "reason" beside it.
  if (r.suggestion.error == RelaySuggestError::None) {
    s["set"] = settingsJson(r.suggestion.asSent);
    s["limited"] = r.suggestion.limited;
  } else {
    s["set"] = nullptr;
    s["reason"] = relaySuggestErrorText(r.suggestion.error);
  }
  j["suggestion"] = s;
  // The comparison sits inside the model object, so without a model a single null stands for the
  // point, the differences and the verdict together.
  if (r.model) {
    const LagModel& m = *r.model;
    j["model"] = {{"source", r.modelSource},
                  {"K", m.gain},
                  {"T1", m.tau1},
                  {"T2", m.tau2},
                  {"L", m.deadTime},
                  {"point", pointJson(r.check.model)},
                  {"gainDifference", r.check.gainDifferencePercent},
                  {"phaseDifference", r.check.phaseDifferenceDeg},
                  {"disagrees", r.check.disagrees}};
  } else {
    j["model"] = nullptr;
  }
  j["restored"] = r.restored;
  return j;
}

}  // namespace kestrion::cli
