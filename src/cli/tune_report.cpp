#include "cli/tune_report.h"

#include <cstdio>

#include "cli/metrics_json.h"
#include "cli/model_json.h"
#include "cli/settings_text.h"
#include "model/metrics_text.h"

namespace kestrion::cli {

namespace {

nlohmann::ordered_json identificationJson(const Identification& id) {
  if (id.error != IdentifyError::None) return {{"error", identifyErrorText(id.error)}};
  nlohmann::ordered_json j = modelJson(id.model);
  j["fitError"] = id.fitErrorPercent;
  j["warnings"] = warningsJson(id.warnings);
  return j;
}

std::string cell(const std::string& text, int width) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*s", width, text.c_str());
  return buf;
}

}  // namespace

const char* trialKindName(TrialKind kind) {
  switch (kind) {
    case TrialKind::InForce:
      return "in force";
    case TrialKind::Suggestion:
      return "suggestion";
    case TrialKind::Refinement:
      return "refinement";
  }
  return "";
}

std::string tuneReportText(const TuneResult& r, bool applied) {
  std::string out;
  const Identification& id = r.identification;
  if (id.error == IdentifyError::None && !r.trials.empty()) out += identificationText(id);
  if (r.suggestion.error == SuggestError::None && r.trials.size() > 1)
    out += "Suggestion (SIMC, tc " + fixedText(r.suggestion.closedLoopTime, 3) + " s)" +
           (r.suggestion.limited ? ", limited to the board's range" : "") + "\n";
  out +=
      "  #  set          K       Ti       Td      N   rise s  overshoot %  settling s     ITAE\n";
  for (std::size_t i = 0; i < r.trials.size(); ++i) {
    const TuneTrial& t = r.trials[i];
    const StepMetrics& m = t.metrics;
    const bool best = r.best && *r.best == i;
    out += cell(std::to_string(i + 1), 3) + "  " + trialKindName(t.kind);
    out.append(11 - std::string(trialKindName(t.kind)).size(), ' ');
    out += cell(fixedText(t.set.iK, 3), 8) + cell(fixedText(t.set.iTi, 3), 9) +
           cell(fixedText(t.set.iTd, 3), 9) + cell(fixedText(t.set.iN, 1), 7);
    if (t.measured)
      out += cell(fixedText(m.riseTime, 3), 9) + cell(fixedText(m.overshootPercent, 2), 13) +
             cell(fixedText(m.settlingTime, 3), 12) + cell(fixedText(m.itae, 4), 9);
    else
      out += "   not measured";
    out += best ? "  best\n" : "\n";
  }
  if (r.best) {
    out += "Best: set " + std::to_string(*r.best + 1) +
           (applied ? ", written to the board:\n" : " (tune --apply writes it):\n");
    out += formatSettingsText(r.trials[*r.best].set);
  }
  return out;
}

nlohmann::ordered_json tuneReportJson(const TuneResult& r, bool applied) {
  nlohmann::ordered_json j;
  j["error"] = r.error == TuneError::None ? nlohmann::ordered_json(nullptr)
                                          : nlohmann::ordered_json(tuneErrorText(r));
  j["cancelled"] = r.cancelled;
  j["model"] =
      r.trials.empty() ? nlohmann::ordered_json(nullptr) : identificationJson(r.identification);
  if (r.suggestion.error == SuggestError::None && r.trials.size() > 1)
    j["suggestion"] = {{"closedLoopTime", r.suggestion.closedLoopTime},
                       {"limited", r.suggestion.limited},
                       {"set", settingsJson(r.suggestion.asSent)}};
  else
    j["suggestion"] = nullptr;
  nlohmann::ordered_json trials = nlohmann::ordered_json::array();
  for (const TuneTrial& t : r.trials)
    trials.push_back({{"kind", trialKindName(t.kind)},
                      {"set", settingsJson(t.set)},
                      {"measured", t.measured},
                      {"metrics", t.measured ? metricsJson(t.metrics) : nullptr}});
  j["trials"] = trials;
  j["best"] = r.best ? nlohmann::ordered_json(*r.best) : nlohmann::ordered_json(nullptr);
  j["applied"] = applied;
  return j;
}

}  // namespace kestrion::cli
