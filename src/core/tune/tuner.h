// The tuning assistant: the board's experiments are the cost that counts,
// so the search runs on the plant model and the board only confirms.
//
// 1. Identification: the set in force is measured over 255 samples and the
//    plant identified from it (identification.h).
// 2. Search: the best set the model allows within the limits
//    (model_search.h). Every set sent meets the limits on the model first.
// 3. Confirmation: that set is measured over max(32, 4 × its predicted
//    settling time / T) samples, at most 256, and the measured output is
//    compared with the predicted one. They agree when the RMS of the
//    difference is at most 2 % of the step (|W|): the run ends. Otherwise
//    the plant is fitted again to every run so far (plant_refit.h) and the
//    search and the confirmation run again, while the budget of experiments
//    (the identification included) lasts.
// Safety: the actuator at its limit in more than half of a confirmation's
// samples, or a measured overshoot above 2 × P (or none to measure: no
// defined step), stops the run; so does a search that picks the set it has
// just measured.
// Best: among the confirmations whose measured overshoot is within P, the
// lowest measured objective (over the shortest of their lengths, so that
// runs of different lengths compare alike).
//
// The Tuner is a state machine, so that a window can drive it from its
// communication thread's events: pending() is the experiment to run;
// measured() or measureFailed() reports it. The search runs inside
// measured() (well under a second). runTuner() drives it in one call.
//
// Contract:
// - Errors: codes in TuneResult (tuneErrorText says why).
// - Threading: one thread at a time; runTuner calls its callbacks on the
//   caller's thread and looks at `cancel` (set from any thread) before each
//   experiment.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/identification.h"
#include "model/loop_response.h"
#include "model/settings.h"
#include "model/step_analysis.h"
#include "tune/model_search.h"

namespace kestrion {

enum class TuneError { None, MeasureFailed, IdentifyFailed, NoSetWithinLimits };

// Why the experiments ended.
enum class TuneStop {
  Running,
  Agreed,            // prediction and measurement agree
  BudgetSpent,       // no experiment left
  SameSet,           // the search chose the set just measured
  OvershootTooHigh,  // measured overshoot above 2 × P, or no step to measure it on
  ActuatorAtLimit,   // at the limit for more than half of a confirmation
  Cancelled,
  Failed,  // see TuneResult::error
};

enum class ExperimentKind { Identification, Confirmation };

constexpr unsigned kIdentificationSamples = 255;
constexpr unsigned kLeastConfirmationSamples = 32;
constexpr double kAgreementPercent = 2;

struct TuneOptions {
  SearchLimits limits;
  unsigned experiments = 4;  // the identification included, at least 1
};

struct Experiment {
  ExperimentKind kind = ExperimentKind::Identification;
  regSettings_float set = {};  // as sent
  unsigned samples = 0;        // requested
  double seconds = 0;          // samples × T, the board time it takes
  bool measured = false;
  StepMetrics metrics;                    // measured
  std::vector<StepSample> data;           // measured
  std::optional<StepMetrics> predicted;   // confirmations: on the model it was chosen on
  std::optional<Robustness> robustness;   // likewise
  std::vector<StepSample> prediction;     // the predicted samples
  std::optional<double> mismatchPercent;  // RMS(Y − predicted Y) in % of |W|
};

struct TuneResult {
  TuneError error = TuneError::None;
  TuneStop stop = TuneStop::Running;
  Identification identification;  // from the first experiment
  LagModel model;                 // the last one searched on
  std::vector<Experiment> experiments;
  std::optional<std::size_t> best;  // index into experiments
  double boardSeconds = 0;          // of the experiments measured
  unsigned predictions = 0;         // sets predicted by the searches
};

const char* tuneErrorText(const TuneResult& result);
// "prediction and measurement agree" and the like.
const char* tuneStopText(TuneStop stop);
// "identification" or "confirmation".
const char* experimentKindName(ExperimentKind kind);
// What an experiment is and how long it takes, before it runs:
// "experiment 2 of 4: 64 samples, 2.0 s".
std::string experimentPlanText(unsigned number, unsigned budget, const Experiment& e);
// "Ended: prediction and measurement agree. Board time 9.7 s in 2
// experiments."
std::string tuneEndText(const TuneResult& result);
// The loop figures of an experiment's set: a confirmation's as predicted;
// the set in force's on the identified model (none before it is).
std::optional<Robustness> experimentRobustness(const TuneResult& result, const Experiment& e);

class Tuner {
 public:
  Tuner(const regSettings_float& inForce, const TuneOptions& options);

  // The experiment to run now; null once the run has ended.
  const Experiment* pending() const;
  // Its number (1-based) and the budget.
  unsigned number() const { return static_cast<unsigned>(result_.experiments.size()); }
  unsigned budget() const { return options_.experiments; }

  // The pending experiment's samples, ascending sample number.
  void measured(std::vector<StepSample> samples);
  void measureFailed();
  void cancel();

  const TuneResult& result() const { return result_; }
  const regSettings_float& inForce() const { return inForce_; }

 private:
  void plan();
  void finish(TuneStop stop, TuneError error = TuneError::None);
  void chooseBest();

  regSettings_float inForce_;
  TuneOptions options_;
  double period_;
  TuneResult result_;
};

// Sends `set` and measures `samples` samples; true with them (ascending
// sample number), false when the board could not be reached or refused.
using MeasureFn =
    std::function<bool(const regSettings_float& set, unsigned samples, std::vector<StepSample>&)>;
// Before each experiment, and after it.
using ExperimentFn = std::function<void(unsigned number, unsigned budget, const Experiment&)>;

TuneResult runTuner(const regSettings_float& inForce, const TuneOptions& options,
                    const MeasureFn& measure, const std::atomic<bool>* cancel = nullptr,
                    const ExperimentFn& before = nullptr, const ExperimentFn& after = nullptr);

}  // namespace kestrion
