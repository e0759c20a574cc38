// The experiment runner's steps, driven by the window's events.
#include "ui/board_experiment.h"

#include "link/messages.h"
#include "model/board_records.h"
#include "model/measurement_store.h"
#include "model/sampling_period.h"
#include "model/step_analysis.h"

namespace kestrion {

// True means the run was taken on, not that a request went out: a first request that fails still
// ends through the plan's ended(), which may be called before start() returns. The plan is kept by
// pointer until finish(), so it must outlive the run.
bool BoardExperiment::start(ExperimentPlan& plan, const std::optional<regSettings_float>& inForce) {
  if (running()) return false;
  plan_ = &plan;
  // finish() leaves the guard in place for guard() to show. A leftover one would make a failed
  // load look in end() like a run with a set to write back.
  guard_.reset();
  read_.reset();
  stop_ = ExperimentStop::Done;
  enableControls(false);
  if (inForce) {
    guard_.emplace(*inForce);
    plan.begin(*inForce);
    next();
    return true;
  }
  phase_ = Phase::Loading;
  if (!post()) end(ExperimentStop::RequestFailed);
  return true;
}

bool BoardExperiment::post() {
  // An echo or a drop counts for the request posted last; resent_ is left alone, since it must
  // outlast the second posting of the same request.
  echoed_ = dropped_ = false;
  switch (phase_) {
    case Phase::Loading:
      wait(kNoAnswerMs);
      return board_.loadSettings();
    case Phase::Writing:
    case Phase::Restoring:
      wait(kNoAnswerMs);
      return board_.sendSettings(writing_);
    case Phase::Measuring: {
      // The measuring time is added to the usual wait: 100 samples at a period of 0.5 s take 50 s,
      // so the time-out is 5000 + 50000 = 55000 ms.
      const double seconds = step_.samples * boardSamplingPeriod(step_.set);
      wait(kNoAnswerMs + static_cast<uint64_t>(seconds * 1000));
      return board_.measure(step_.samples);
    }
    case Phase::Idle:
      break;
  }
  return false;
}

void BoardExperiment::wait(uint64_t ms) {
  waitMs_ = ms;
  deadlineMs_ = nowMs_ + ms;
  // After the plan's work the last tick's time is stale by as long as the
  // work took (a search, seconds on a slow machine): the wait then starts
  // at the next tick.
  deadlineFromNextTick_ = clockStale_;
  clockStale_ = false;
}

void BoardExperiment::next() {
  const std::optional<ExperimentStep> step = plan_->pending();
  if (!step) {
    end(ExperimentStop::Done);
    return;
  }
  step_ = *step;
  writing_ = step_.set;
  phase_ = Phase::Writing;
  resent_ = false;
  // Even a write abandoned half-way may leave the step's set behind.
  guard_->sending(writing_);
  if (!post()) stepFailed(ExperimentStop::RequestFailed);
}

// A failed write-back is recorded and the run finishes without another try, so a silent board
// cannot keep the run going. A failed load has no step pending, hence no measureFailed().
void BoardExperiment::stepFailed(ExperimentStop stop) {
  if (phase_ == Phase::Restoring) {
    guard_->writeBackFailed();
    finish();
    return;
  }
  if (phase_ == Phase::Writing || phase_ == Phase::Measuring) plan_->measureFailed();
  end(stop);
}

void BoardExperiment::end(ExperimentStop stop) {
  // Once the write-back is under way, a Stop or a closing window changes nothing: the first reason
  // stands and no second write is posted.
  if (phase_ == Phase::Idle || phase_ == Phase::Restoring) return;
  stop_ = stop;
  if (stop != ExperimentStop::Done) plan_->cancel();
  if (!guard_) {  // the set in force was never known: nothing was sent
    finish();
    return;
  }
  if (stop == ExperimentStop::PortLost) guard_->portLost();
  const std::optional<regSettings_float> target = guard_->writeBack();
  if (!target) {
    finish();
    return;
  }
  writing_ = *target;
  phase_ = Phase::Restoring;
  resent_ = false;
  if (!post()) {
    guard_->writeBackFailed();
    finish();
  }
}

// The phase, the controls and plan_ are settled before ended() is called, so the plan may start
// another run from inside it without this call wiping that run's state afterwards.
void BoardExperiment::finish() {
  phase_ = Phase::Idle;
  enableControls(true);
  ExperimentEnding ending;
  ending.stop = stop_;
  if (guard_) {
    ending.restore = guard_->state();
    ending.restoreText = guard_->text();
    if (!ending.restoreText.empty() && ending.restoreText[0] >= 'a' && ending.restoreText[0] <= 'z')
      ending.restoreText[0] = static_cast<char>(ending.restoreText[0] - 'a' + 'A');
  }
  ExperimentPlan* plan = plan_;
  plan_ = nullptr;
  plan->ended(ending);
}

void BoardExperiment::settingsArrived(unsigned message, const regSettings_float& settings) {
  if (phase_ == Phase::Loading && message == MSG_REG_GET) read_ = settings;
  if ((phase_ == Phase::Writing || phase_ == Phase::Restoring) && message == MSG_REG_SET)
    echoed_ = true;
}

void BoardExperiment::exchangeEnded(unsigned completed) {
  if (phase_ == Phase::Idle) return;
  if (dropped_ && completed == CMD_RESET_COMM) {
    // The reset that replaced the request is acknowledged: once more.
    resent_ = true;
    // resent_ is already set here, so a second drop of this request fails the step in
    // requestDropped().
    if (!post()) stepFailed(ExperimentStop::RequestFailed);
    return;
  }
  switch (phase_) {
    case Phase::Loading:
      // A read that completes without settings leaves the phase at Loading, and tick() ends the
      // run at the deadline.
      if (completed == CMD_GET_SETTINGS && read_) {
        guard_.emplace(*read_);
        plan_->begin(*read_);
        next();
      }
      break;
    case Phase::Writing:
    case Phase::Restoring:
      if (!echoed_) break;  // a reset before our write began: not ours
      if (completed != CMD_SET_SETTINGS) {
        stepFailed(ExperimentStop::RequestFailed);  // abandoned
      } else if (phase_ == Phase::Restoring) {
        guard_->writtenBack();
        finish();
      } else {
        phase_ = Phase::Measuring;
        resent_ = false;
        if (!post()) stepFailed(ExperimentStop::RequestFailed);
      }
      break;
    default:
      break;
  }
}

void BoardExperiment::requestDropped(unsigned message) {
  const unsigned ours = phase_ == Phase::Loading     ? MSG_REG_GET
                        : phase_ == Phase::Measuring ? MSG_MEAS_HT
                                                     : MSG_REG_SET;
  // The choice above yields MSG_REG_SET for Idle as well, so the phase has to be tested besides
  // the message.
  if (phase_ == Phase::Idle || message != ours) return;
  if (resent_)
    stepFailed(ExperimentStop::RequestFailed);
  else
    dropped_ = true;
}

void BoardExperiment::portGone() {
  // end() returns at once while restoring, so the loss is handed to the guard here; stop_ keeps
  // the reason that began the ending.
  if (phase_ == Phase::Restoring) {
    guard_->portLost();
    finish();
    return;
  }
  end(ExperimentStop::PortLost);
}

void BoardExperiment::measurementEnded(const MeasurementStore& store) {
  if (phase_ != Phase::Measuring) return;
  std::vector<StepSample> samples = stepSamplesOf(store.fltMeasData, store.numMeasPoints);
  if (samples.size() != samplesTheBoardSends(step_.samples)) {
    stepFailed(ExperimentStop::RequestFailed);
    return;
  }
  plan_->measured(std::move(samples));
  clockStale_ = true;
  // The plan may have stopped the run from inside measured(); next() would then post a step over
  // the write-back.
  if (phase_ == Phase::Measuring) next();
  clockStale_ = false;
}

void BoardExperiment::tick(uint64_t nowMs) {
  nowMs_ = nowMs;
  // The postponed wait starts here: with waitMs_ 5000 and a tick at 20000, the deadline becomes
  // 25000, and this same tick cannot expire it.
  if (deadlineFromNextTick_) {
    deadlineFromNextTick_ = false;
    deadlineMs_ = nowMs_ + waitMs_;
  }
  if (phase_ != Phase::Idle && nowMs_ >= deadlineMs_) stepFailed(ExperimentStop::NoAnswer);
}

void BoardExperiment::enableControls(bool enabled) {
  for (int id : kInterferingControls) form_.EnableDlgItem(id, enabled);
}

}  // namespace kestrion
