// The Tune dialog's model, independent of any toolkit: it reads the limits
// from the dialog's controls, runs the Tuner (tune/tuner.h) as the window's
// experiment plan (the board is reached only through the window's
// experiment runner, ui/board_experiment.h), and writes one row an
// experiment as it runs, the progress line with the time left, how the run
// ended and what the board holds, and the best set.
//
// - Start reads the limits (overshoot %, Ms, experiments 1 to kTuneRows, the
//   objective); a box that holds no number in its range sends nothing, and
//   the status line names it. Decimal commas are read as points.
// - Stop, and the dialog closing, stop the run: the runner puts the set in
//   force back, as it does on a lost port or a failed request.
// - Once a run has ended with a best set: "Put in form" writes it into the
//   main window's form, unsent; "Send" sends it as Set regulator does, and
//   it becomes the set in force.
// - While a run lasts the limits and Start are disabled and Stop enabled;
//   the best set's buttons only while there is one and nothing runs.
//
// Contract:
// - The dialog's controls are those of tuning/tune_dialog_layout.h, reached
//   through `view`; a text is written only when it changes.
// - Threading: UI thread only; times are those of tick().
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/form_view.h"
#include "tune/tuner.h"
#include "ui/board_experiment.h"

namespace kestrion {

// What the dialog needs from its window.
class TuneDialogHost {
 public:
  // Runs `plan` through the window's experiment runner, from the set in
  // force; false, and nothing sent, while another run lasts.
  virtual bool startExperiments(ExperimentPlan& plan) = 0;
  // Stops the run (the runner writes the set in force back).
  virtual void stopExperiments() = 0;
  // Writes `set` into the main window's form, unsent.
  virtual void putInForm(const regSettings_float& set) = 0;
  // Sends `set` as Set regulator does; false, and nothing sent, while
  // another experiment runs.
  virtual bool sendSettings(const regSettings_float& set) = 0;

 protected:
  ~TuneDialogHost() = default;
};

class TuneDialog final : public ExperimentPlan {
 public:
  TuneDialog(FormView& view, TuneDialogHost& host);
  TuneDialog(const TuneDialog&) = delete;
  TuneDialog& operator=(const TuneDialog&) = delete;

  // A click on one of the dialog's controls; false for any other id.
  bool onClick(unsigned controlId);
  // The dialog closes: a run in progress stops.
  void closing();
  // The front end's timer, a few times a second, with a monotonic time.
  void tick(uint64_t nowMs);

  bool running() const { return state_ == State::Running; }
  // The last run's tuner, once one has started.
  const Tuner* tuner() const { return tuner_ ? &*tuner_ : nullptr; }
  // The measured best set of the last run that ended with one.
  std::optional<regSettings_float> best() const;

  // ExperimentPlan
  void begin(const regSettings_float& inForce) override;
  std::optional<ExperimentStep> pending() override;
  void measured(std::vector<StepSample> samples) override;
  void measureFailed() override;
  void cancel() override;
  void ended(const ExperimentEnding& ending) override;

 private:
  enum class State { Idle, Running, Ended };

  void start();
  // False, with the status line saying which box and why, unless every box
  // holds a number in its range.
  bool readLimits(TuneOptions& out);
  void setText(int id, const std::string& text);
  void setEnabled(int id, bool enabled);
  // Writes the rows, the progress and best lines and the buttons' states.
  void refresh();
  void showRows();
  std::string progressText() const;
  std::string bestText() const;

  FormView& view_;
  TuneDialogHost& host_;
  State state_ = State::Idle;
  TuneOptions options_;
  std::optional<Tuner> tuner_;
  std::string status_;
  uint64_t nowMs_ = 0;
  uint64_t stepStartMs_ = 0;  // when the pending experiment was handed out
  unsigned stepNumber_ = 0;   // its number, 0 before the first
  std::map<int, std::string> shown_;
  std::map<int, bool> enabled_;
};

}  // namespace kestrion
