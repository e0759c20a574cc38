// Metric texts, built from integers so that no locale puts a comma in them.
#include "model/metrics_text.h"

#include <cmath>
#include <cstdio>

#include "model/settings_fields.h"

namespace kestrion {

namespace {

// The noise shows in the panel above this share of the step.
constexpr double kNoiseShownShare = 0.01;

// A missing value keeps the text fixedText gives for it, with no unit after it; an empty `unit`
// adds no trailing space.
std::string withUnit(std::optional<double> value, int decimals, const char* unit) {
  std::string text = fixedText(value, decimals);
  if (value && unit[0] != '\0') text.append(" ").append(unit);
  return text;
}

}  // namespace

// Formats with six decimals, then strips what carries no information: 1.5 goes from "1.500000" to
// "1.5", and 2 from "2.000000" through "2." to "2".
std::string parameterText(float value) {
  std::string text = fixedText(value, 6);
  // Without a point the zeros at the end are significant: stripping would turn "100" into "1".
  if (text.find('.') == std::string::npos) return text;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// As the form shows the type.
const char* regulatorName(int8_t iRegul) {
  const RegulatorType* type = shownRegulatorType(iRegul);
  return type ? type->name : "none";
}

// Oscillation takes precedence over settling. An empty result means there is nothing to report: no
// step is defined, or the output settled.
std::string judgementText(const StepMetrics& m) {
  if (m.oscillation)
    return "Oscillating: \u00b1" +
           quantityText(m.oscillation->amplitude, FigureUnit::Volts, 2, m.timesInSamples) +
           ", period " + quantityText(m.oscillation->period, FigureUnit::Time, 2, m.timesInSamples);
  if (!m.stepDefined || m.settled) return "";
  return "Not settled in " + figureText(m, Figure::Duration) + ": measure longer";
}

std::string judgementClause(const StepMetrics& m) {
  std::string text = judgementText(m);
  if (text.empty()) return text;
  // The arithmetic holds only for an ASCII capital, which both sentences of judgementText begin
  // with: 'O' becomes 'o'. A new sentence there must keep to this.
  text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return "; " + text;
}

// An oscillating run shows its judgement alone, an unsettled step only the rise beside it;
// otherwise all four figures appear, also when no step is defined.
std::string metricsLine(const StepMetrics& m) {
  const auto figure = [&](Figure f) { return figureTitle(f) + " " + figureText(m, f, false); };
  if (m.oscillation) return judgementText(m);
  if (m.stepDefined && !m.settled) return figure(Figure::Rise) + "   " + judgementText(m);
  return figure(Figure::Rise) + "   " + figure(Figure::Overshoot) + "   " +
         figure(Figure::Settling) + "   " + figure(Figure::Error);
}

// Noise is compared with the step's magnitude, so a step of -2 V shows it above 0.02 V just as one
// of +2 V does. `step` is dereferenced only after stepDefined has been tested, so keep that order.
std::string detailLine(const StepMetrics& m) {
  std::string line = figureTitle(Figure::Iae) + " " + figureText(m, Figure::Iae, false) + "   " +
                     std::to_string(m.received) + " of " + std::to_string(m.requested) + " samples";
  // An oscillation's own swing is no noise: the first line tells it.
  if (m.stepDefined && !m.oscillation && m.noise &&
      *m.noise > kNoiseShownShare * std::fabs(*m.step))
    line += "   " + figureTitle(Figure::Noise) + " " + figureText(m, Figure::Noise);
  if (m.timesInSamples) line += "   " + std::string(TXT_LOAD_FOR_SECONDS);
  return line;
}

std::string cursorLine(float number, float w, float y, float u, std::optional<double> period) {
  std::string line = "Sample " + fixedText(number, 0);
  // Time counts from sample number 0: sample 12 at a period of 0.05 s reads 0.600 s. Without a
  // period the time is left out.
  if (period) line += ":   t " + fixedText(number * *period, 3) + " s";
  return line + "   W " + fixedText(w, 2) + " V   Y " + fixedText(y, 2) + " V   U " +
         fixedText(u, 2) + " V";
}

std::string modelText(const LagModel& model, double fitErrorPercent) {
  return "Model K " + fixedText(model.gain, 2) + ", T1 " + fixedText(model.tau1, 2) + " s, T2 " +
         fixedText(model.tau2, 2) + " s, L " + fixedText(model.deadTime, 2) + " s (fit error " +
         fixedText(fitErrorPercent, 1) + " %)";
}

// Joins the sentences with single spaces in the order of the vector; no warnings give an empty
// text.
std::string warningsText(const std::vector<IdentifyWarning>& warnings) {
  std::string text;
  for (const IdentifyWarning& w : warnings) {
    if (!text.empty()) text += " ";
    text += identifyWarningText(w);
  }
  return text;
}

std::string robustnessText(const Robustness& r) {
  // An empty margin means unbounded, not unknown, so it reads as infinity and bypasses fixedText.
  const auto bounded = [](std::optional<double> v, int decimals, const char* unit) {
    return v ? withUnit(v, decimals, unit) : std::string("\u221e");
  };
  // An unstable loop returns early with Ms alone, so no margins are shown for it.
  if (!r.stable) return "unstable loop, Ms " + fixedText(r.ms, 2);
  return "Ms " + fixedText(r.ms, 2) + ", Mt " + fixedText(r.mt, 2) + ", GM " +
         bounded(r.gainMarginDb, 1, "dB") + ", PM " +
         (r.phaseMarginDeg ? fixedText(r.phaseMarginDeg, 0) + "\u00b0" : "\u221e") + ", DM " +
         bounded(r.delayMargin, 3, "s");
}

std::string suggestionText(const Identification& found, int8_t regulator,
                           const StepMetrics& predicted,
                           const std::optional<Robustness>& robustness, bool limited) {
  // Without robustness figures the clause goes together with its "; ", so the sentence still
  // closes properly.
  std::string text = modelText(found.model, found.fitErrorPercent) + ". " +
                     regulatorName(regulator) + " predicted: rise " +
                     figureText(predicted, Figure::Rise) + ", overshoot " +
                     figureText(predicted, Figure::Overshoot) +
                     (robustness ? "; " + robustnessText(*robustness) : std::string()) +
                     ". In the form" + (limited ? ", cut to the board's range" : "") + ", unsent.";
  if (!found.warnings.empty()) text += " " + warningsText(found.warnings);
  return text;
}

// Collapses runs of consecutive ids: 3, 4, 5, 9 gives "3..5, 9". Ids are expected in ascending
// order; a repeated id ends the run and starts another.
std::string idRanges(const std::vector<unsigned>& ids) {
  std::string out;
  for (std::size_t i = 0; i < ids.size();) {
    std::size_t j = i;
    while (j + 1 < ids.size() && ids[j + 1] == ids[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    out += std::to_string(ids[i]);
    if (j > i) out += ".." + std::to_string(ids[j]);
    // j is at least i, so each pass moves past the whole run and the loop ends.
    i = j + 1;
  }
  return out;
}

}  // namespace kestrion
