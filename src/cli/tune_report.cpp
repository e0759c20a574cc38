/*
 * Renders a finished tuning run twice over, as a text table and as one JSON object, from the same
 * two inputs: the TuneResult with its experiments, models and best index, and the TuneEnding that
 * tells what the board was left with. Robustness is computed for each experiment while rendering,
 * through experimentRobustness. Values that may be absent stay optional up to the point of
 * printing. The text counts experiments from 1, the JSON index of the best from 0.
 */
#include "cli/tune_report.h"

#include <cstdio>

#include "cli/metrics_json.h"
#include "cli/model_json.h"
#include "cli/settings_text.h"
#include "model/metrics_text.h"

namespace kestrion::cli {

namespace {

// A failed identification gives an object with the single key "error"; a reader must look for it
// before taking any model field.
nlohmann::ordered_json identificationJson(const Identification& id) {
  if (id.error != IdentifyError::None) return {{"error", identifyErrorText(id.error)}};
  nlohmann::ordered_json j = modelJson(id.model);
  j["fitError"] = id.fitErrorPercent;
  j["warnings"] = warningsJson(id.warnings);
  return j;
}

std::string modelText(const LagModel& m) {
  return "K " + fixedText(m.gain, 3) + ", T1 " + fixedText(m.tau1, 3) + " s, T2 " +
         fixedText(m.tau2, 3) + " s, L " + fixedText(m.deadTime, 3) + " s";
}

// Right-aligns `text` in `width` columns: "1.500" in 7 gets two leading spaces. A longer text
// isn't cut to the width but shifts the rest of its row; only the buffer limits it, to 63
// characters.
std::string cell(const std::string& text, int width) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*s", width, text.c_str());
  return buf;
}

const char* typeName(int8_t type) {
  return type == REGUL_BPSD ? "BPSD" : "PSD";
}

// Reads *r.best unchecked, so the caller must have tested it. The order of the tests matters: a
// failed write is what remains once written, not asked for and stopped are ruled out.
std::string bestLine(const TuneResult& r, const TuneEnding& ending) {
  std::string line = "Best: experiment " + std::to_string(*r.best + 1);
  if (ending.applied) return line + ", written to the board:\n";
  if (!ending.applyAsked) return line + ", not written (tune --apply writes it):\n";
  if (r.stop == TuneStop::Cancelled) return line + ", not written: the run was stopped:\n";
  return line + ", not written: the write failed:\n";
}

}  // namespace

std::string tuneReportText(const TuneResult& r, const TuneEnding& ending) {
  std::string out;
  const Identification& id = r.identification;
  if (id.error == IdentifyError::None && !r.experiments.empty()) {
    out += identificationText(id);
    // The second model is printed only when its gain or T1 differs from the first
    // identification's; the line then gives all four parameters.
    if (r.model.gain != id.model.gain || r.model.tau1 != id.model.tau1)
      out += "Fitted again to every run: " + modelText(r.model) + "\n";
  }
  // The headings line up with the cell widths in the loop below: 3 for the number, 2 spaces, 16
  // for the kind, then 4, 7, 8, 8, 7, 6, 9, four times 11, 6 and 7. Change both together.
  out +=
      "  #  experiment      type      K      Ti      Td      N  Beta  samples  ITAE pred  "
      "ITAE meas  os % pred  os % meas    Ms  off %\n";
  for (std::size_t i = 0; i < r.experiments.size(); ++i) {
    const Experiment& e = r.experiments[i];
    const std::optional<Robustness> rob = experimentRobustness(r, e);
    // Ms is shown only for a loop that is stable on the model; otherwise the cell gets an empty
    // optional.
    const std::optional<double> ms =
        rob && rob->stable ? std::optional<double>(rob->ms) : std::nullopt;
    const char* kind = experimentKindName(e.kind);
    out += cell(std::to_string(i + 1), 3) + "  " + kind;
    // The kind's name may have at most 16 characters: the subtraction is unsigned, so a longer one
    // would wrap to a huge count and append would throw. A name of 10 gets 6 spaces.
    out.append(16 - std::string(kind).size(), ' ');
    out += cell(typeName(e.set.iRegul), 4) + cell(fixedText(e.set.iK, 3), 7) +
           cell(fixedText(e.set.iTi, 3), 8) + cell(fixedText(e.set.iTd, 3), 8) +
           cell(fixedText(e.set.iN, 1), 7) + cell(fixedText(e.set.iBeta, 2), 6) +
           cell(std::to_string(e.samples), 9) +
           cell(fixedText(e.predicted ? e.predicted->itae : std::nullopt, 4), 11) +
           cell(fixedText(e.metrics.itae, 4), 11) +
           cell(fixedText(e.predicted ? e.predicted->overshootPercent : std::nullopt, 2), 11) +
           cell(fixedText(e.metrics.overshootPercent, 2), 11) + cell(fixedText(ms, 2), 6) +
           cell(fixedText(e.mismatchPercent, 2), 7);
    out += r.best && *r.best == i ? "  best\n" : "\n";
  }
  out += tuneEndText(r) + "\n";
  if (ending.restored) out += "The set in force is back on the board.\n";
  if (ending.boardMayHold)
    out +=
        "The board may still hold the last set sent (K=" + shortestFloat(ending.boardMayHold->iK) +
        " Ti=" + shortestFloat(ending.boardMayHold->iTi) +
        " Td=" + shortestFloat(ending.boardMayHold->iTd) + ").\n";
  // The set follows as NAME=VALUE lines, which the `set` command reads back. Without a best
  // experiment the report ends before this.
  if (r.best) {
    out += bestLine(r, ending);
    out += formatSettingsText(r.experiments[*r.best].set);
  }
  return out;
}

nlohmann::ordered_json tuneReportJson(const TuneResult& r, const TuneEnding& ending) {
  nlohmann::ordered_json j;
  // Both branches are made JSON values so that the conditional has one type; no error is null, not
  // an empty text.
  j["error"] = r.error == TuneError::None ? nlohmann::ordered_json(nullptr)
                                          : nlohmann::ordered_json(tuneErrorText(r));
  j["stop"] = tuneStopText(r.stop);
  j["cancelled"] = r.stop == TuneStop::Cancelled;
  const Identification& id = r.identification;
  // "model" has three forms: null before the first experiment was measured, an object with "error"
  // when identification failed, or the model itself. Only the last comes with "fittedModel".
  if (r.experiments.empty() || !r.experiments[0].measured) {
    j["model"] = nullptr;
  } else {
    j["model"] = identificationJson(id);
    if (id.error == IdentifyError::None) j["fittedModel"] = modelJson(r.model);
  }
  nlohmann::ordered_json experiments = nlohmann::ordered_json::array();
  // An experiment that was not measured is listed too, with "measured" false and "metrics" null,
  // so positions in the array match the index in "best".
  for (const Experiment& e : r.experiments)
    experiments.push_back(
        {{"kind", experimentKindName(e.kind)},
         {"set", settingsJson(e.set)},
         {"samples", e.samples},
         {"seconds", e.seconds},
         {"measured", e.measured},
         {"metrics", e.measured ? metricsJson(e.metrics) : nullptr},
         {"predicted", e.predicted ? metricsJson(*e.predicted) : nullptr},
         {"robustness", robustnessJson(experimentRobustness(r, e))},
         {"mismatchPercent", e.mismatchPercent ? nlohmann::ordered_json(*e.mismatchPercent)
                                               : nlohmann::ordered_json(nullptr)}});
  j["experiments"] = experiments;
  j["boardSeconds"] = r.boardSeconds;
  // Counted from 0 as an index into "experiments": 2 here is "experiment 3" in the text report.
  j["best"] = r.best ? nlohmann::ordered_json(*r.best) : nlohmann::ordered_json(nullptr);
  j["applied"] = ending.applied;
  j["restored"] = ending.restored;
  j["boardMayHold"] = ending.boardMayHold ? settingsJson(*ending.boardMayHold) : nullptr;
  return j;
}

}  // namespace kestrion::cli
