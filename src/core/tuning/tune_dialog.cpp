/*
 * Runs a tuning session from a dialog: onClick() takes the clicks, and start() checks the boxes
 * and passes this object to the host as the plan to run. The plan's callbacks then drive the
 * session: begin() builds the tuner from the set in force, pending() hands out the next
 * experiment, measured() or measureFailed() feeds back its outcome, and ended() closes the run.
 * refresh() derives the rows, lines and button states from state_, tuner_ and status_. options_
 * must be stored before begin() arrives, since the tuner is built from it.
 */
#include "tuning/tune_dialog.h"

#include <algorithm>
#include <cmath>

#include "model/figures.h"
#include "model/metrics_text.h"
#include "model/textnum.h"
#include "tuning/tune_dialog_layout.h"

namespace kestrion {

namespace {

constexpr unsigned kMsPerSecond = 1000;
constexpr int kBoxText = 32;

// What the runner's ending adds to the tuner's own.
const char* runnerStopText(ExperimentStop stop) {
  // The three endings without a sentence give an empty string, which append() drops.
  switch (stop) {
    case ExperimentStop::RequestFailed:
      return "A request to the board failed.";
    case ExperimentStop::NoAnswer:
      return "The board did not answer.";
    case ExperimentStop::PortLost:
      return "The port is lost.";
    case ExperimentStop::Done:
    case ExperimentStop::Stopped:
    case ExperimentStop::WindowClosing:
      break;
  }
  return "";
}

std::string setCell(const regSettings_float& s) {
  return std::string(regulatorName(s.iRegul)) + " K " + fixedText(s.iK, 3) + " Ti " +
         fixedText(s.iTi, 3) + " Td " + fixedText(s.iTd, 3);
}

std::string msCell(const std::optional<Robustness>& r) {
  if (!r) return fixedText(std::nullopt, 2);
  return r->stable ? fixedText(r->ms, 2) : std::string("unstable");
}

void append(std::string& text, const std::string& sentence) {
  if (sentence.empty()) return;
  if (!text.empty()) text += ' ';
  text += sentence;
}

}  // namespace

TuneDialog::TuneDialog(FormView& view, TuneDialogHost& host) : view_(view), host_(host) {
  view_.CheckRadioButton(ID_TUNE_ITAE, ID_TUNE_IAE, ID_TUNE_ITAE);
  refresh();
}

bool TuneDialog::onClick(unsigned controlId) {
  switch (controlId) {
    case ID_TUNE_START:
      if (state_ != State::Running) start();
      break;
    case ID_TUNE_STOP:
      // state_ stays Running after this request and changes when ended() arrives, so Start remains
      // disabled until the run has reported its end.
      if (state_ == State::Running) host_.stopExperiments();
      break;
    case ID_TUNE_PUT_IN_FORM:
      if (const auto set = best(); set && state_ != State::Running) {
        host_.putInForm(*set);
        status_ = "The best set is in the form, unsent.";
      }
      break;
    case ID_TUNE_SEND:
      if (const auto set = best(); set && state_ != State::Running) {
        status_ = host_.sendSettings(*set)
                      ? "The best set is in the form and sent with Set regulator: once the board "
                        "acknowledges it, it is the set in force."
                      : "The best set was not sent: another experiment is running.";
      }
      break;
    // The choice is not stored on a click: readLimits() asks the buttons at the next start, so
    // switching them after a run does not relabel its best line.
    case ID_TUNE_ITAE:
    case ID_TUNE_IAE:
      break;
    default:
      return false;
  }
  refresh();
  return true;
}

void TuneDialog::closing() {
  if (state_ == State::Running) host_.stopExperiments();
}

void TuneDialog::tick(uint64_t nowMs) {
  nowMs_ = nowMs;
  refresh();
}

std::optional<regSettings_float> TuneDialog::best() const {
  if (!tuner_ || state_ != State::Ended) return std::nullopt;
  const TuneResult& r = tuner_->result();
  if (!r.best) return std::nullopt;
  return r.experiments[*r.best].set;
}

void TuneDialog::start() {
  // A local is filled first, so a refused box leaves options_, the tuner and the rows of the last
  // run as they were; bestText() still needs options_ to name that run's objective.
  TuneOptions options;
  if (!readLimits(options)) return;
  options_ = options;
  tuner_.reset();
  stepNumber_ = 0;
  status_.clear();
  // Set before the host is called, so that a callback made from inside startExperiments() finds
  // the run marked as running, and an ended() arriving there is not overwritten when the call
  // returns true.
  state_ = State::Running;
  if (!host_.startExperiments(*this)) {
    state_ = State::Idle;
    status_ = "Another experiment is running: wait for it to end.";
  }
}

bool TuneDialog::readLimits(TuneOptions& out) {
  const auto number = [this](int id, double low, double high, double& value) {
    char text[kBoxText] = {};
    view_.GetWindowText(id, text, sizeof text);
    std::replace(text, text + sizeof text, ',', '.');
    float read = 0;
    const char* first = text;
    while (*first == ' ') ++first;
    // For a blank box first already stands on the terminator, so last equals first and the
    // trimming loop stops without stepping outside the text.
    char* last = text + std::char_traits<char>::length(text);
    while (last > first && last[-1] == ' ') *--last = '\0';
    // NaN compares false with both bounds and would pass the range test, hence the separate
    // finiteness check.
    if (!readWholeFloat(first, &read) || !std::isfinite(read) || read < low || read > high)
      return false;
    value = read;
    return true;
  };
  double overshoot = 0, ms = 0, budget = 0;
  if (!number(ID_TUNE_OVERSHOOT, 0, 100, overshoot)) {
    status_ = "Overshoot %: give a number from 0 to 100. Nothing was sent.";
    return false;
  }
  if (!number(ID_TUNE_MS, 1, 10, ms)) {
    status_ = "Ms at most: give a number from 1 to 10. Nothing was sent.";
    return false;
  }
  // The range test lets 2.5 through, so the comparison with its floor refuses fractions; the cast
  // to unsigned below then loses nothing.
  if (!number(ID_TUNE_BUDGET, 1, kTuneRows, budget) || budget != std::floor(budget)) {
    status_ = "Experiments: give a whole number from 1 to " + std::to_string(kTuneRows) +
              ". Nothing was sent.";
    return false;
  }
  out.limits.maxOvershootPercent = overshoot;
  out.limits.maxMs = ms;
  out.limits.objective =
      view_.IsDlgButtonChecked(ID_TUNE_IAE) == 1 ? TuneObjective::Iae : TuneObjective::Itae;
  out.experiments = static_cast<unsigned>(budget);
  return true;
}

void TuneDialog::begin(const regSettings_float& inForce) {
  // The tuner is built here and not in start() because the set in force first becomes known here;
  // until then progressText() says it is being read.
  tuner_.emplace(inForce, options_);
  refresh();
}

std::optional<ExperimentStep> TuneDialog::pending() {
  if (!tuner_) return std::nullopt;
  const Experiment* e = tuner_->pending();
  if (e == nullptr) return std::nullopt;
  // The clock restarts only when the experiment number changes, so asking again for the same
  // pending experiment keeps its start time. start() zeroes stepNumber_, so a new run's first
  // experiment counts as new even if the last run stopped at the same number.
  if (tuner_->number() != stepNumber_) {
    stepNumber_ = tuner_->number();
    stepStartMs_ = nowMs_;
  }
  refresh();
  return ExperimentStep{e->set, e->samples};
}

void TuneDialog::measured(std::vector<StepSample> samples) {
  if (tuner_) tuner_->measured(std::move(samples));
  refresh();
}

void TuneDialog::measureFailed() {
  if (tuner_) tuner_->measureFailed();
  refresh();
}

void TuneDialog::cancel() {
  if (tuner_) tuner_->cancel();
  refresh();
}

void TuneDialog::ended(const ExperimentEnding& ending) {
  // best() answers only in the Ended state, so this must precede the refresh() that shows the best
  // line and enables its buttons.
  state_ = State::Ended;
  status_.clear();
  if (tuner_) {
    const TuneResult& r = tuner_->result();
    append(status_, tuneEndText(r));
    if (r.error != TuneError::None) append(status_, tuneErrorText(r));
  }
  append(status_, runnerStopText(ending.stop));
  // The restore text comes without its full stop; testing it first avoids a lone "." when it is
  // empty.
  if (!ending.restoreText.empty()) append(status_, ending.restoreText + ".");
  refresh();
}

std::string TuneDialog::progressText() const {
  if (state_ != State::Running) return "";
  if (!tuner_) return "Reading the set in force…";
  const Experiment* e = tuner_->pending();
  if (e == nullptr) return "Putting the set in force back…";
  // With a start at 2000 ms and a tick at 3200 ms, 1.2 s have elapsed and a 2.0 s experiment has
  // 0.8 s left. The maximum below holds the display at zero once an experiment overruns its
  // planned time.
  const double elapsed = static_cast<double>(nowMs_ - stepStartMs_) / kMsPerSecond;
  return experimentPlanText(tuner_->number(), tuner_->budget(), *e) + ", " +
         fixedText(std::max(0.0, e->seconds - elapsed), 1) + " s left";
}

std::string TuneDialog::bestText() const {
  const std::optional<regSettings_float> set = best();
  if (!set) return "";
  const TuneResult& r = tuner_->result();
  const Experiment& e = r.experiments[*r.best];
  const bool itae = options_.limits.objective == TuneObjective::Itae;
  const char* name = itae ? "ITAE" : "IAE";
  const std::optional<double>& measured = itae ? e.metrics.itae : e.metrics.iae;
  std::optional<double> predicted;
  if (e.predicted) predicted = itae ? e.predicted->itae : e.predicted->iae;
  return "Best: experiment " + std::to_string(*r.best + 1) + ", " + setCell(*set) + " N " +
         fixedText(set->iN, 1) + " Beta " + fixedText(set->iBeta, 2) + ": " + name + " " +
         fixedText(measured, 4) + " measured (" + fixedText(predicted, 4) +
         " predicted), overshoot " + fixedText(e.metrics.overshootPercent, 2) + " %, Ms " +
         msCell(experimentRobustness(r, e)) + ".";
}

void TuneDialog::showRows() {
  const std::vector<Experiment>* experiments = tuner_ ? &tuner_->result().experiments : nullptr;
  for (unsigned row = 0; row < kTuneRows; ++row) {
    // Starting from empty cells blanks the rows this run has not reached, including those left by
    // a longer earlier run.
    std::vector<std::string> cells(kTuneColumnCount);
    if (experiments != nullptr && row < experiments->size()) {
      const TuneResult& r = tuner_->result();
      const Experiment& e = (*experiments)[row];
      const std::string waiting = e.measured ? "" : "…";
      const bool best = r.best && *r.best == row && state_ == State::Ended;
      // The list replaces the whole vector, so it must keep exactly kTuneColumnCount entries, in
      // the order of kTuneColumns; the loop below indexes that many.
      cells = {std::to_string(row + 1),
               std::string(experimentKindName(e.kind)) + (best ? ", best" : ""),
               setCell(e.set),
               std::to_string(e.samples),
               fixedText(e.predicted ? e.predicted->itae : std::nullopt, 4),
               e.measured ? fixedText(e.metrics.itae, 4) : waiting,
               fixedText(e.predicted ? e.predicted->overshootPercent : std::nullopt, 2),
               e.measured ? fixedText(e.metrics.overshootPercent, 2) : waiting,
               msCell(experimentRobustness(r, e))};
    }
    for (unsigned column = 0; column < kTuneColumnCount; ++column)
      setText(tuneCellId(row, column), cells[column]);
  }
}

void TuneDialog::setText(int id, const std::string& text) {
  // A missing entry means the control was not yet written, so the first call goes through even for
  // an empty text. The cache stays true only while these controls are written through here.
  const auto it = shown_.find(id);
  if (it != shown_.end() && it->second == text) return;
  shown_[id] = text;
  view_.SetDlgItemText(id, text.c_str());
}

void TuneDialog::refresh() {
  showRows();
  setText(ID_TUNE_PROGRESS, progressText());
  setText(ID_TUNE_STATUS, status_);
  setText(ID_TUNE_BEST, bestText());
  const bool idle = state_ != State::Running;
  for (int id :
       {ID_TUNE_OVERSHOOT, ID_TUNE_MS, ID_TUNE_BUDGET, ID_TUNE_ITAE, ID_TUNE_IAE, ID_TUNE_START})
    setEnabled(id, idle);
  setEnabled(ID_TUNE_STOP, !idle);
  const bool haveBest = best().has_value();
  setEnabled(ID_TUNE_PUT_IN_FORM, haveBest);
  setEnabled(ID_TUNE_SEND, haveBest);
}

void TuneDialog::setEnabled(int id, bool enabled) {
  const auto it = enabled_.find(id);
  if (it != enabled_.end() && it->second == enabled) return;
  enabled_[id] = enabled;
  view_.EnableDlgItem(id, enabled);
}

}  // namespace kestrion
