/*
 * Adding a run analyses its samples first, then stores samples, settings and results together at
 * the back of a deque whose front is the oldest run. Lookups and edits by number share one linear
 * search, which the small capacity keeps cheap. Numbers come from a counter that removing or
 * clearing runs does not touch.
 */
#include "model/run_history.h"

#include <algorithm>
#include <utility>

#include "model/identification.h"
#include "model/sampling_period.h"

namespace kestrion {

namespace {

template <class Runs>
auto byNumber(Runs& runs, unsigned number) {
  return std::find_if(runs.begin(), runs.end(),
                      [number](const Run& r) { return r.number == number; });
}

}  // namespace

unsigned RunHistory::add(std::vector<StepSample> samples, unsigned requested,
                         std::optional<regSettings_float> settings, std::int64_t takenAtMs) {
  Run run;
  run.number = nextNumber_++;
  run.metrics =
      analyseStep(samples, requested,
                  settings ? std::optional<double>(boardSamplingPeriod(*settings)) : std::nullopt);
  // A failed identification is not an error here: the run is still stored, with robustness left
  // empty.
  if (settings && hasLinearLaw(*settings)) {
    const Identification found = identifyPlant(samples, boardSamplingPeriod(*settings));
    if (found.error == IdentifyError::None) run.robustness = loopRobustness(found.model, *settings);
  }
  // Moved only now, because both analyses above read the samples.
  run.samples = std::move(samples);
  run.settings = settings;
  run.takenAtMs = takenAtMs;
  // Dropping the front before the push keeps the deque from ever exceeding the capacity.
  if (runs_.size() == kRunHistoryCapacity) runs_.pop_front();
  runs_.push_back(std::move(run));
  return runs_.back().number;
}

const Run* RunHistory::find(unsigned number) const {
  const auto it = byNumber(runs_, number);
  // The pointer leads into the deque: adding a run leaves it valid unless its own run is dropped,
  // but remove() can invalidate it.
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
  runs_.erase(it);
  return true;
}

}  // namespace kestrion
