// The tuning assistant's run on a board: measure the set in force, identify
// the plant, measure the SIMC suggestion, then refine it on the board,
// minimising the measured ITAE subject to overshoot <= P with NLopt's bounded
// Nelder-Mead, and report every set tried with its metrics and the best.
//
// The refinement searches K, Ti and Td of the suggestion's form (psdSet in
// suggestion.h: Beta 1, back differences, N 10, anti-windup T/sqrt(Ti Td)):
// K and Ti within a factor of 4 either way of the suggestion's, on
// logarithmic scales, and Td from 0 to 4 times the suggestion's (2 Ti for a
// PI suggestion) on a linear one. A set that breaks the overshoot bound
// counts as its ITAE times (1 + the excess in percentage points). Every set
// goes to the board as Set regulator sends it (asSent); a set that
// quantises to one already measured is not measured again.
//
// Measurements: the set in force, the suggestion, then at most
// `refinements` more. Outside the three core libraries: only the programs
// that tune link NLopt.
//
// Contract:
// - Errors: codes in TuneResult. A failed measurement of the set in force
//   ends the run (MeasureFailed); a failed one later counts as a trial that
//   is not measured and is never best.
// - Threading: runs on the caller's thread and calls `measure` and
//   `progress` on it; `cancel` may be set from any thread and is looked at
//   before each measurement: the run then stops and returns what it found.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include "model/identification.h"
#include "model/settings.h"
#include "model/step_analysis.h"
#include "model/suggestion.h"

namespace kestrion {

enum class TuneError { None, MeasureFailed, IdentifyFailed, SuggestFailed };

enum class TrialKind { InForce, Suggestion, Refinement };

struct TuneTrial {
  TrialKind kind = TrialKind::InForce;
  regSettings_float set = {};  // as sent
  bool measured = false;
  StepMetrics metrics;  // of the measurement, when measured
};

struct TuneOptions {
  unsigned samples = 255;                // a measurement's sample count, 1..256
  double maxOvershootPercent = 5;        // P
  unsigned refinements = 12;             // M, board measurements after the suggestion's
  std::optional<double> closedLoopTime;  // tc for the suggestion; nullopt: its default
};

struct TuneResult {
  TuneError error = TuneError::None;
  Identification identification;  // its error says why when IdentifyFailed
  Suggestion suggestion;          // likewise for SuggestFailed
  std::vector<TuneTrial> trials;  // in the order measured
  // Index into trials: the lowest ITAE among measured trials within the
  // overshoot bound; else the lowest penalised ITAE; nullopt when none was
  // measured.
  std::optional<std::size_t> best;
  bool cancelled = false;
};

// A sentence for the user, ending in a full stop: for IdentifyFailed and
// SuggestFailed the identification's or the suggestion's own reason.
const char* tuneErrorText(const TuneResult& result);

// Sends `set` to the board and measures `samples` samples; true with the
// samples (ascending sample number), false when the board could not be
// reached or refused.
using MeasureFn =
    std::function<bool(const regSettings_float& set, unsigned samples, std::vector<StepSample>&)>;
// After each measurement: its number (1-based), the most there can be
// (2 + refinements), and the trial.
using ProgressFn = std::function<void(unsigned number, unsigned most, const TuneTrial& trial)>;

TuneResult tuneOnBoard(const regSettings_float& inForce, const TuneOptions& options,
                       const MeasureFn& measure, const std::atomic<bool>* cancel = nullptr,
                       const ProgressFn& progress = nullptr);

}  // namespace kestrion
