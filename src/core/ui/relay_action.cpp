// The Relay test's one experiment and what the panel shows of it.
#include "ui/relay_action.h"

#include "model/figures.h"
#include "model/identification.h"
#include "model/sampling_period.h"
#include "model/settings_fields.h"
#include "ui/step_panel.h"
#include "ui/step_panel_layout.h"

namespace kestrion {

// The same button starts and stops: a click during the test's own run stops it, while a run of
// another plan makes the click return false.
bool RelayAction::clicked(BoardExperiment& runner) {
  if (running_) {
    runner.stop();
    return true;
  }
  if (runner.running()) return false;
  // Set before start(), because the run may end inside that call; ended() then clears the flag,
  // and setting it afterwards would leave the button a Stop for no run.
  running_ = true;
  analysis_.reset();
  refusal_.clear();
  suggestion_ = RelaySuggestion{};
  run_ = 0;
  check_.reset();
  if (!runner.start(*this, panel_.boardSettings())) {
    running_ = false;
    return false;
  }
  // The runner disabled the button with the others; it is the Stop now,
  // unless the run has already ended.
  if (running_) {
    form_.EnableDlgItem(ID_RELAY_TEST, true);
    form_.SetDlgItemText(ID_RELAY_TEST, TXT_RELAY_STOP);
  }
  return true;
}

void RelayAction::begin(const regSettings_float& inForce) {
  step_ = ExperimentStep{relayTestSet(inForce), kRelayTestSamples};
}

// The step stays pending until measured() resets it, so the runner's next question gets nothing
// and the run ends as Done.
std::optional<ExperimentStep> RelayAction::pending() {
  return step_;
}

void RelayAction::measured(std::vector<StepSample> samples) {
  const RelayAnalysis a = analyseRelay(samples, boardSamplingPeriod(step_->set));
  // The test's own run is taken to be the panel's latest, so the panel must have recorded it
  // before the runner passes the samples on.
  if (const Run* run = panel_.runs().latest()) run_ = run->number;
  if (a.error != RelayError::None) {
    refusal_ = relayErrorText(a, samples.size());
  } else {
    analysis_ = a;
    suggestion_ = suggestFromPoint(a.point, step_->set);
    // Needs run_ and analysis_ set above: the first tells which run to skip, the second gives the
    // point to compare with.
    checkNewestStep(boardSamplingPeriod(step_->set));
  }
  step_.reset();
}

// Walks back from the newest run, skipping the test's own: with run_ 5, run 4 decides. If run 4
// has no settings, used hysteresis or gives no model, check_ stays empty and ended() adds no
// comparison.
void RelayAction::checkNewestStep(double period) {
  const std::deque<Run>& runs = panel_.runs().runs();
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    if (run->number == run_) continue;
    // Only the newest run before the test: an older model may be stale.
    if (!run->settings || carriesHysteresis(run->settings->iRegul)) return;
    const Identification found = identifyPlant(run->samples, boardSamplingPeriod(*run->settings));
    if (found.error != IdentifyError::None) return;
    check_ = checkModelAtPoint(found.model, period, analysis_->point);
    modelRun_ = run->number;
    return;
  }
}

// A point found comes before a refusal, and a refusal before the runner's stop reason. The result
// is thus shown even if the write-back then failed; the restore text, added last, tells how that
// went.
void RelayAction::ended(const ExperimentEnding& ending) {
  running_ = false;
  form_.SetDlgItemText(ID_RELAY_TEST, TXT_RELAY_TEST);
  std::string status;
  if (analysis_) {
    panel_.showResult(relayPointLine(*analysis_), relaySuggestionLine(suggestion_));
    status = suggestion_.error == RelaySuggestError::None
                 ? "Relay test done: Suggest puts its set in the form."
                 : "Relay test done.";
    if (check_) status += " " + relayCheckText(modelRun_, *check_);
  } else if (!refusal_.empty()) {
    status = "Relay test: " + refusal_;
  } else {
    switch (ending.stop) {
      case ExperimentStop::Stopped:
      case ExperimentStop::WindowClosing:
        status = "Relay test stopped.";
        break;
      case ExperimentStop::PortLost:
        status = "Relay test: the port was lost.";
        break;
      case ExperimentStop::NoAnswer:
        status = "Relay test: no answer from the board.";
        break;
      default:
        status = "Relay test: the board did not complete the experiment.";
        break;
    }
  }
  if (!ending.restoreText.empty()) status += " " + ending.restoreText + ".";
  panel_.status.show(status);
}

// The suggestion holds while the test's run is the latest: after test run 5, a recorded run 6
// withdraws it.
std::optional<regSettings_float> RelayAction::suggestion() const {
  const Run* latest = panel_.runs().latest();
  if (!analysis_ || suggestion_.error != RelaySuggestError::None || latest == nullptr ||
      latest->number != run_)
    return std::nullopt;
  return suggestion_.asSent;
}

std::string relayPointLine(const RelayAnalysis& a) {
  return "Relay: " + fixedText(a.point.frequency, 2) + " rad/s, gain " +
         fixedText(a.point.gain, 4) + ", phase " + fixedText(a.point.phase, 1) + "\u00b0, period " +
         fixedText(a.period, 3) + " s";
}

std::string relaySuggestionLine(const RelaySuggestion& s) {
  if (s.error != RelaySuggestError::None)
    return std::string("No suggestion: ") + relaySuggestErrorText(s.error);
  return "Suggestion: PSD K " + fixedText(s.asSent.iK, 3) + ", Ti " + fixedText(s.asSent.iTi, 3) +
         " s, Td " + fixedText(s.asSent.iTd, 3) + " s (Astrom-Hagglund" +
         (s.limited ? ", cut to the board's range)" : ")");
}

std::string relayCheckText(unsigned run, const ModelCheck& c) {
  // The printf family would take the locale's decimal comma.
  const auto signedText = [](double v) {
    // The sign is read from the rounded text, so 3.2 becomes "+3.2" and -4 stays "-4.0".
    const std::string text = fixedText(v, 1);
    return text[0] == '-' ? text : "+" + text;
  };
  return "Step model of run " + std::to_string(run) + " at the point: gain " +
         signedText(c.gainDifferencePercent) + " %, phase " + signedText(c.phaseDifferenceDeg) +
         (c.disagrees ? "\u00b0, DISAGREES (beyond 10 % or 10\u00b0)." : "\u00b0, agrees.");
}

}  // namespace kestrion
