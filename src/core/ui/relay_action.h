// The panel's Relay test: what `kestrion-cli relay` does, from the window.
// One experiment through the runner (board_experiment.h): the set in force
// with the ON-OFF type and the default hysteresis (relay_analysis.h), 256
// samples; then the limit cycle's point, period and a PSD set from it
// (relay_suggestion.h) in the panel's two lines, and in the status line how
// it ended and what the board holds. When the newest run before it is a
// step the plant identifies from, that model is checked against the point
// (relay_check.h) in the status line too. A record without a limit cycle is
// refused with the reason. The run stays in the panel's history like any
// measurement; while it runs the button reads "Stop" and stops it.
//
// Contract: UI thread only; texts UTF-8, times in seconds.
#pragma once

#include <optional>
#include <string>

#include "model/relay_analysis.h"
#include "model/relay_check.h"
#include "model/relay_suggestion.h"
#include "ui/board_experiment.h"

namespace kestrion {

class StepPanel;

constexpr unsigned kRelayTestSamples = 256;
constexpr const char* TXT_RELAY_TEST = "Relay test";
constexpr const char* TXT_RELAY_STOP = "Stop";

class RelayAction final : public ExperimentPlan {
 public:
  RelayAction(StepPanel& panel, FormView& form) : panel_(panel), form_(form) {}

  // The button: starts a test on `runner` (false when another experiment
  // runs), or stops the one running.
  bool clicked(BoardExperiment& runner);
  bool running() const { return running_; }
  // The last test's suggestion while its run is the panel's latest, for
  // Suggest to put in the form.
  std::optional<regSettings_float> suggestion() const;

  // ExperimentPlan
  void begin(const regSettings_float& inForce) override;
  std::optional<ExperimentStep> pending() override;
  void measured(std::vector<StepSample> samples) override;
  void measureFailed() override {}
  void cancel() override { step_.reset(); }
  void ended(const ExperimentEnding& ending) override;

 private:
  // The newest run before the test, when it is a step that identifies a
  // plant: its model checked at the point; `period` the test's.
  void checkNewestStep(double period);
  StepPanel& panel_;
  FormView& form_;
  bool running_ = false;
  std::optional<ExperimentStep> step_;
  std::optional<RelayAnalysis> analysis_;
  std::string refusal_;  // why the record gave no point
  RelaySuggestion suggestion_;
  unsigned run_ = 0;  // the panel's run the test measured
  std::optional<ModelCheck> check_;
  unsigned modelRun_ = 0;  // the run the checked model is identified from
};

// The panel's lines for a point: "Relay: 8.13 rad/s, gain 0.0690, phase
// -153.6°, period 0.773 s" and "Suggestion: PSD K 9.600, Ti 0.386 s, Td
// 0.097 s (Astrom-Hagglund)" (the rule of relay_suggestion.h).
std::string relayPointLine(const RelayAnalysis& analysis);
std::string relaySuggestionLine(const RelaySuggestion& suggestion);
// "Step model of run 3 at the point: gain -0.4 %, phase +0.2°, agrees."
std::string relayCheckText(unsigned run, const ModelCheck& check);

}  // namespace kestrion
