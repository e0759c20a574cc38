// Experiments on the board from the window: a run of (set, samples) steps
// through the window's communication thread, as its buttons make them (the
// window logic's own requests; no second path to the port), with the set in
// force put back on every ending.
//
// A run:
// 1. The set in force: the one the panel knows (the last set or loaded), or
//    a Load regulator first when none is known.
// 2. The plan's steps, one after another: Set regulator with the step's
//    set, then Get H(t) with its samples; the samples come from the
//    measurement store once the panel has seen the measurement end. The
//    plan decides its next step from each measurement (relay: one step;
//    tune: the Tuner's).
// 3. The ending writes the set in force back (set_in_force.h): done, Stop, a
//    failed or twice-dropped request, no answer, the window closing. A lost
//    port cannot be written to: the ending says so.
// A request that gives way to a reset (the board still busy with the
// measurement before) is sent again once the reset is acknowledged.
// While a run lasts, the controls that would interfere (kInterferingControls)
// are disabled, and enabled again when it ends.
//
// Contract:
// - Time-outs: a read or a write without its end kNoAnswerMs after it was
//   sent, a measurement kNoAnswerMs after its samples' time, is no answer.
//   Times are those of tick(); a request sent after the plan's own work
//   (its search) counts from the next tick, since the work took an unknown
//   time.
// - The plan is called only from these calls; ended() once a run, last.
// - Threading: UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/form_view.h"
#include "model/set_in_force.h"
#include "model/settings.h"
#include "model/step_sample.h"
#include "ui/step_panel_layout.h"

namespace kestrion {

class MeasurementStore;

// The window's requests, as its buttons post them (status line included).
class BoardRequests {
 public:
  virtual bool loadSettings() = 0;
  virtual bool sendSettings(const regSettings_float& set) = 0;
  // `samples` 1 to 256.
  virtual bool measure(unsigned samples) = 0;

 protected:
  ~BoardRequests() = default;
};

struct ExperimentStep {
  regSettings_float set = {};
  unsigned samples = 0;  // 1 to 256
};

enum class ExperimentStop {
  Done,           // the plan has no step left
  Stopped,        // Stop, or a closed dialog
  RequestFailed,  // a request could not be posted, was abandoned or dropped twice
  NoAnswer,       // the board did not answer within the time-out
  PortLost,
  WindowClosing,
};

struct ExperimentEnding {
  ExperimentStop stop = ExperimentStop::Done;
  RestoreState restore = RestoreState::Untouched;
  // The guard's text, with its first letter capital ("The set in force is
  // back on the board"); empty when nothing was sent.
  std::string restoreText;
};

// What decides the steps.
class ExperimentPlan {
 public:
  // The set in force is known: the first step may be decided.
  virtual void begin(const regSettings_float& inForce) = 0;
  // The step to run now; none once the plan has ended.
  virtual std::optional<ExperimentStep> pending() = 0;
  // The pending step's samples (ascending sample number, all it asked for).
  virtual void measured(std::vector<StepSample> samples) = 0;
  // The pending step's measurement failed: no answer, incomplete, dropped.
  virtual void measureFailed() = 0;
  // Any ending but Done: no further step. May come before begin() (the
  // load failed) and after measureFailed().
  virtual void cancel() = 0;
  // The run has ended and the board holds what `ending` says.
  virtual void ended(const ExperimentEnding& ending) = 0;

 protected:
  ~ExperimentPlan() = default;
};

constexpr int kInterferingControls[] = {ID_SET_REGULATOR, ID_LOAD_REGULATOR, ID_GET_HT,
                                        ID_OPEN_PORT,     ID_TUNE,           ID_RELAY_TEST};
constexpr uint64_t kNoAnswerMs = 5000;

class BoardExperiment {
 public:
  BoardExperiment(BoardRequests& board, FormView& form) : board_(board), form_(form) {}

  // Starts `plan` from the set in force `inForce` (none known: a Load
  // regulator first). False, and nothing sent, while a run lasts.
  bool start(ExperimentPlan& plan, const std::optional<regSettings_float>& inForce);
  bool running() const { return phase_ != Phase::Idle; }
  // The run's guard, while the set in force is known.
  const SetInForceGuard* guard() const { return guard_ ? &*guard_ : nullptr; }

  // Stop: no further step; the set in force goes back.
  void stop() { end(ExperimentStop::Stopped); }
  void windowClosing() { end(ExperimentStop::WindowClosing); }

  // The window's events, after the window logic has handled them.
  // MSG_REG_GET or MSG_REG_SET with its settings.
  void settingsArrived(unsigned message, const regSettings_float& settings);
  // MSG_PROTO_IDLE: 0x10 a read, 0x20 a write completed, 0x60 a reset.
  void exchangeEnded(unsigned completed);
  // MSG_REQUEST_DROPPED: the request's message id.
  void requestDropped(unsigned message);
  // A notice that the port is lost or closed.
  void portGone();
  // The panel saw a measurement end; `store` holds its samples.
  void measurementEnded(const MeasurementStore& store);
  void tick(uint64_t nowMs);

 private:
  enum class Phase { Idle, Loading, Writing, Measuring, Restoring };

  // Sends the plan's pending step, or ends the run when there is none.
  void next();
  // Ends the run with `stop`: the plan cancelled where it still runs, then
  // the write-back where one is needed.
  void end(ExperimentStop stop);
  // A step's request failed in the way `stop` says.
  void stepFailed(ExperimentStop stop);
  void finish();
  bool post();  // the request of the phase
  // The time-out of the request just posted: `ms` from now.
  void wait(uint64_t ms);
  void enableControls(bool enabled);

  BoardRequests& board_;
  FormView& form_;
  ExperimentPlan* plan_ = nullptr;
  Phase phase_ = Phase::Idle;
  std::optional<SetInForceGuard> guard_;
  std::optional<regSettings_float> read_;  // Loading: the settings read
  ExperimentStep step_;
  regSettings_float writing_ = {};  // Writing, Restoring
  bool echoed_ = false;             // the settings as sent came back: the write has begun
  bool dropped_ = false;            // gave way to a reset; sent again once it is acknowledged
  bool resent_ = false;
  ExperimentStop stop_ = ExperimentStop::Done;
  uint64_t nowMs_ = 0, deadlineMs_ = 0, waitMs_ = 0;
  bool clockStale_ = false;            // the plan has just worked since the last tick
  bool deadlineFromNextTick_ = false;  // so the time-out starts at the next one
};

}  // namespace kestrion
