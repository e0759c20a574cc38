// The runs of a session: each completed measurement with the settings in
// force when it was taken, when it was taken, and its step metrics, so that
// runs can be compared and overlaid.
//
// The last kRunHistoryCapacity runs are kept; adding one more drops the
// oldest. Every run gets a number, 1 for the first of the history and one
// more for each after it; numbers are never reused, not even after remove()
// or clear(), so a number names the same run for as long as it is kept.
//
// Contract:
// - Errors: none; lookups by a number no run has return null or false.
// - Time: the caller gives the time a run was taken as a value; nothing here
//   reads a clock.
// - Threading: no lock; one thread at a time (the window's UI thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "model/loop_response.h"
#include "model/run_file.h"
#include "model/settings.h"
#include "model/step_analysis.h"

namespace kestrion {

constexpr std::size_t kRunHistoryCapacity = 8;

struct Run {
  unsigned number = 0;
  std::vector<StepSample> samples;
  // The set last sent or loaded before the run; nullopt when unknown.
  std::optional<regSettings_float> settings;
  std::int64_t takenAtMs = 0;  // as given by the caller, e.g. ms since 1970 UTC; 0: unknown
  // T in seconds; nullopt when the run's times are in samples.
  std::optional<double> period;
  StepMetrics metrics;
  // The plant identified from the run (with T known), kept with the run.
  std::optional<RunModel> model;
  // The loop of the run's own set on the plant identified from the run;
  // nullopt when the settings are unknown, not PSD or BPSD, or the run does
  // not identify a plant.
  std::optional<Robustness> robustness;
  bool shown = true;  // drawn in the overlay
  // The file it was read from (the library's name or a path opened); empty
  // for a run taken in this session.
  std::string file;
};

class RunHistory {
 public:
  // Adds a completed measurement of `requested` samples and returns its run
  // number. The metrics are computed here, with T the period the board runs
  // at for the settings (boardSamplingPeriod; times in samples when the
  // settings are unknown), the plant identified when T is known (some 30 ms)
  // and the robustness of the set on it.
  unsigned add(std::vector<StepSample> samples, unsigned requested,
               std::optional<regSettings_float> settings, std::int64_t takenAtMs);
  // Adds a run read back from `file`: its samples, set, period and model as
  // the file keeps them; the figures as parseRunFile computed them.
  unsigned addRead(const RunFile& run, std::string file);

  // Oldest first.
  const std::deque<Run>& runs() const { return runs_; }
  const Run* find(unsigned number) const;
  const Run* latest() const { return runs_.empty() ? nullptr : &runs_.back(); }

  // False when no run has that number.
  bool setShown(unsigned number, bool shown);
  bool remove(unsigned number);
  void clear() { runs_.clear(); }

 private:
  // Numbers the run, adds the robustness of its set on its model, and keeps
  // it, dropping the oldest beyond the capacity.
  unsigned push(Run run);

  std::deque<Run> runs_;
  unsigned nextNumber_ = 1;
};

}  // namespace kestrion
