/*
 * Builds session runs from fresh measurements or run files and keeps them in a short queue. A
 * fresh run has its metrics and model derived here, while a read one brings its own; both end in
 * push(), so numbering and robustness are handled alike. Later access searches by number, since
 * positions shift as runs leave.
 */
#include "model/run_history.h"

#include <algorithm>
#include <utility>

#include "model/identification.h"
#include "model/sampling_period.h"

namespace kestrion {

namespace {

// A template so that const find() gets a const iterator and the setters a mutable one.
template <class Runs>
auto byNumber(Runs& runs, unsigned number) {
  return std::find_if(runs.begin(), runs.end(),
                      [number](const Run& r) { return r.number == number; });
}

}  // namespace

unsigned RunHistory::add(std::vector<StepSample> samples, unsigned requested,
                         std::optional<regSettings_float> settings, std::int64_t takenAtMs) {
  Run run;
  if (settings) run.period = boardSamplingPeriod(*settings);
  run.metrics = analyseStep(samples, requested, run.period);
  if (run.period) {
    const Identification found = identifyPlant(samples, *run.period);
    if (found.error == IdentifyError::None)
      run.model = RunModel{found.model, found.fitErrorPercent};
  }
  // Moved only now, because the analysis and the identification above still read the samples.
  run.samples = std::move(samples);
  run.settings = settings;
  run.takenAtMs = takenAtMs;
  return push(std::move(run));
}

unsigned RunHistory::addRead(const RunFile& read, std::string file) {
  Run run;
  run.samples = read.samples;
  run.settings = read.settings;
  run.takenAtMs = read.takenAtMs;
  run.period = read.period;
  run.metrics = read.figures;
  run.model = read.model;
  run.file = std::move(file);
  return push(std::move(run));
}

unsigned RunHistory::push(Run run) {
  run.number = nextNumber_++;
  if (run.model && run.settings && hasLinearLaw(*run.settings))
    run.robustness = loopRobustness(run.model->model, *run.settings);
  // Dropping before appending keeps the size within capacity: with runs 1 to 8 held, adding 9
  // leaves 2 to 9.
  if (runs_.size() == kRunHistoryCapacity) runs_.pop_front();
  runs_.push_back(std::move(run));
  return runs_.back().number;
}

const Run* RunHistory::find(unsigned number) const {
  const auto it = byNumber(runs_, number);
  return it == runs_.end() ? nullptr : &*it;
}

bool RunHistory::setShown(unsigned number, bool shown) {
  const auto it = byNumber(runs_, number);
  if (it == runs_.end()) return false;
  it->shown = shown;
  return true;
}

bool RunHistory::remove(unsigned number) {
  const auto it = byNumber(runs_, number);
  if (it == runs_.end()) return false;
  // Erasing from the middle of a deque invalidates pointers that find() or latest() returned, even
  // to other runs.
  runs_.erase(it);
  return true;
}

}  // namespace kestrion
