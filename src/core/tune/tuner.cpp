/*
 * Runs the tuning as a state machine: pending() hands out an experiment, and measured() takes its
 * samples and either ends the run or has plan() search the model and append the next one. Progress
 * lives in result_, where the last experiment is the pending one while stop is Running. The first
 * experiment yields the model; later ones test a set chosen on it and refit it when prediction and
 * measurement disagree. Every ending goes through finish(), which also picks the best set.
 * runTuner() is the blocking loop around these steps.
 */
#include "tune/tuner.h"

#include <algorithm>
#include <cmath>

#include "model/figures.h"
#include "model/sampling_period.h"
#include "model/settings_fields.h"
#include "model/suggestion.h"
#include "tune/plant_refit.h"

namespace kestrion {

namespace {

constexpr double kSettlingSpans = 4;
constexpr double kOvershootStopFactor = 2;
constexpr double kAtLimitStopPercent = 50;

// RMS of measured minus predicted output, in percent of |w|: a constant difference of 0.05 on a
// step of 5 gives 1 %.
double mismatchPercent(const std::vector<StepSample>& measured,
                       const std::vector<StepSample>& predicted, double w) {
  double sum = 0;
  std::size_t n = 0;
  for (const StepSample& s : measured) {
    // Samples are matched by their number, not their position, so a missing one does not shift the
    // comparison.
    if (s.number >= predicted.size()) continue;
    const double d = s.y - predicted[s.number].y;
    sum += d * d;
    ++n;
  }
  // With nothing to compare, or no step to relate it to, the result is infinite and can never pass
  // as agreement.
  if (n == 0 || w == 0) return HUGE_VAL;
  return 100 * std::sqrt(sum / static_cast<double>(n)) / std::fabs(w);
}

}  // namespace

const char* tuneErrorText(const TuneResult& result) {
  switch (result.error) {
    case TuneError::None:
      return "The tuning ran.";
    case TuneError::MeasureFailed:
      return "An experiment could not be measured.";
    case TuneError::IdentifyFailed:
      return identifyErrorText(result.identification.error);
    case TuneError::NoSetWithinLimits:
      return "No set meets the limits on the identified plant: allow more overshoot or a "
             "larger Ms.";
  }
  return "Unknown tuning error.";
}

const char* tuneStopText(TuneStop stop) {
  switch (stop) {
    case TuneStop::Running:
      return "running";
    case TuneStop::Agreed:
      return "prediction and measurement agree";
    case TuneStop::BudgetSpent:
      return "the experiments are used up";
    case TuneStop::SameSet:
      return "the refitted model chose the set just measured";
    case TuneStop::OvershootTooHigh:
      return "the measured overshoot passed twice the limit";
    case TuneStop::ActuatorAtLimit:
      return "the actuator was at its limit for more than half of the run";
    case TuneStop::Cancelled:
      return "stopped";
    case TuneStop::Failed:
      return "failed";
  }
  return "";
}

const char* experimentKindName(ExperimentKind kind) {
  return kind == ExperimentKind::Identification ? "identification" : "confirmation";
}

std::string experimentPlanText(unsigned number, unsigned budget, const Experiment& e) {
  return "experiment " + std::to_string(number) + " of " + std::to_string(budget) + ": " +
         std::to_string(e.samples) + " samples, " + fixedText(e.seconds, 1) + " s";
}

std::string tuneEndText(const TuneResult& r) {
  const std::size_t n = r.experiments.size();
  return std::string("Ended: ") + tuneStopText(r.stop) + ". Board time " +
         fixedText(r.boardSeconds, 1) + " s in " + std::to_string(n) + " experiment" +
         (n == 1 ? "" : "s") + ".";
}

std::optional<Robustness> experimentRobustness(const TuneResult& r, const Experiment& e) {
  if (e.robustness) return e.robustness;
  // The set in force has loop figures only once the first experiment is measured and its plant
  // identified; until then there is no model to compute them on.
  if (r.identification.error != IdentifyError::None || r.experiments.empty() ||
      !r.experiments.front().measured)
    return std::nullopt;
  return loopRobustness(r.identification.model, e.set);
}

Tuner::Tuner(const regSettings_float& inForce, const TuneOptions& options)
    : inForce_(inForce), options_(options), period_(boardSamplingPeriod(inForce)) {
  // A budget of 0 becomes 1, since the identification is always queued.
  options_.experiments = std::max(1u, options_.experiments);
  Experiment first;
  first.kind = ExperimentKind::Identification;
  first.set = asSent(inForce);
  first.samples = kIdentificationSamples;
  first.seconds = first.samples * period_;
  result_.experiments.push_back(first);
}

// The pointer leads into result_.experiments, so it must not be used after measured(),
// measureFailed() or cancel(), which may add or remove entries.
const Experiment* Tuner::pending() const {
  if (result_.stop != TuneStop::Running) return nullptr;
  return &result_.experiments.back();
}

void Tuner::finish(TuneStop stop, TuneError error) {
  result_.stop = stop;
  result_.error = error;
  // An experiment still pending is dropped, so that a finished result lists measured ones only.
  // After a cancel before the first measurement the list is empty.
  if (!result_.experiments.empty() && !result_.experiments.back().measured)
    result_.experiments.pop_back();
  // Done for every kind of ending, so a cancelled or failed run can still offer a confirmed set.
  chooseBest();
}

void Tuner::cancel() {
  if (result_.stop == TuneStop::Running) finish(TuneStop::Cancelled);
}

void Tuner::measureFailed() {
  if (result_.stop == TuneStop::Running) finish(TuneStop::Failed, TuneError::MeasureFailed);
}

void Tuner::measured(std::vector<StepSample> samples) {
  // Samples that arrive after the end, for instance after a cancel, are ignored and the first
  // reason to stop stands.
  if (result_.stop != TuneStop::Running) return;
  // This reference is valid only until plan() appends an experiment, which may move the vector's
  // storage; nothing below uses it after that.
  Experiment& e = result_.experiments.back();
  e.measured = true;
  e.metrics = analyseStep(samples, e.samples, period_);
  e.data = std::move(samples);
  // Counts the planned time, samples × period, not the time elapsed.
  result_.boardSeconds += e.seconds;

  if (e.kind == ExperimentKind::Identification) {
    result_.identification = identifyPlant(e.data, period_);
    if (result_.identification.error != IdentifyError::None) {
      finish(TuneStop::Failed, TuneError::IdentifyFailed);
      return;
    }
    result_.model = result_.identification.model;
    plan();
    return;
  }

  e.mismatchPercent = mismatchPercent(e.data, e.prediction, e.set.iW);
  const double P = options_.limits.maxOvershootPercent;
  // The order of the tests matters: the two safety stops come before the agreement, so a run that
  // matches its prediction but overshoots too far does not end as Agreed. With P = 5 the overshoot
  // stop acts above 10 %.
  if (e.metrics.atLimitPercent && *e.metrics.atLimitPercent > kAtLimitStopPercent) {
    finish(TuneStop::ActuatorAtLimit);
  } else if (!e.metrics.overshootPercent ||
             *e.metrics.overshootPercent > kOvershootStopFactor * P) {
    // No step to measure an overshoot on is no better than too much.
    finish(TuneStop::OvershootTooHigh);
  } else if (*e.mismatchPercent <= kAgreementPercent) {
    finish(TuneStop::Agreed);
  } else {
    // Everything in the list is measured at this point, so the identification run takes part in
    // the fit too. The fit starts from the latest model, not from the first one.
    std::vector<std::vector<StepSample>> runs;
    for (const Experiment& x : result_.experiments) runs.push_back(x.data);
    result_.model = refitPlant(result_.model, runs, period_);
    plan();
  }
}

void Tuner::plan() {
  // The identification counts: a budget of 4 leaves three confirmations, and a budget of 1 ends
  // here without a search.
  if (result_.experiments.size() >= options_.experiments) {
    finish(TuneStop::BudgetSpent);
    return;
  }
  const Candidate c = searchOnModel(result_.model, inForce_, options_.limits);
  result_.predictions += c.predictions;
  if (!c.found) {
    finish(TuneStop::Failed, TuneError::NoSetWithinLimits);
    return;
  }
  const Experiment& last = result_.experiments.back();
  // Only a confirmation is compared. If the search picks the set that served for the
  // identification, it is still measured once as a confirmation.
  if (last.kind == ExperimentKind::Confirmation && sameSettings(last.set, c.set)) {
    finish(TuneStop::SameSet);
    return;
  }
  Experiment next;
  next.kind = ExperimentKind::Confirmation;
  next.set = c.set;
  const double settling = c.predicted.settlingTime.value_or(HUGE_VAL);
  // At a period of 0.1 s, a settling time of 1.6 s gives 64 samples, and 0.5 s gives 20, raised to
  // 32. An unknown settling time is infinite and ends at MEAS_BUFF_LEN; the clamp must therefore
  // come before the conversion to unsigned.
  const double wanted = std::ceil(kSettlingSpans * settling / period_);
  next.samples = static_cast<unsigned>(std::clamp(
      wanted, static_cast<double>(kLeastConfirmationSamples), static_cast<double>(MEAS_BUFF_LEN)));
  next.seconds = next.samples * period_;
  // Predicted again over this experiment's own length, so that its figures and samples compare
  // directly with the measured ones; the search's figures cover kSearchHorizon samples.
  next.prediction = predictStep(result_.model, c.set, next.samples).samples;
  next.predicted = analyseStep(next.prediction, next.samples, period_);
  next.robustness = c.robustness;
  result_.experiments.push_back(next);
}

void Tuner::chooseBest() {
  result_.best.reset();
  std::size_t shortest = MEAS_BUFF_LEN;
  const double P = options_.limits.maxOvershootPercent;
  const auto candidate = [P](const Experiment& e) {
    return e.kind == ExperimentKind::Confirmation && e.measured && e.metrics.overshootPercent &&
           *e.metrics.overshootPercent <= P;
  };
  // ITAE and IAE grow with the length of a run, so all candidates are judged over the shortest
  // one: of runs with 64 and 40 samples, both count only their first 40.
  for (const Experiment& e : result_.experiments)
    if (candidate(e)) shortest = std::min(shortest, e.data.size());
  double bestValue = HUGE_VAL;
  for (std::size_t i = 0; i < result_.experiments.size(); ++i) {
    const Experiment& e = result_.experiments[i];
    if (!candidate(e)) continue;
    const StepMetrics m = analyseStep(e.data.data(), std::min(shortest, e.data.size()),
                                      static_cast<unsigned>(shortest), period_);
    const std::optional<double>& v =
        options_.limits.objective == TuneObjective::Itae ? m.itae : m.iae;
    // Strictly less, so the earlier of two equal runs stays. Without a candidate, or with no known
    // objective, best remains empty.
    if (v && *v < bestValue) {
      bestValue = *v;
      result_.best = i;
    }
  }
}

TuneResult runTuner(const regSettings_float& inForce, const TuneOptions& options,
                    const MeasureFn& measure, const std::atomic<bool>* cancel,
                    const ExperimentFn& before, const ExperimentFn& after) {
  Tuner tuner(inForce, options);
  while (const Experiment* e = tuner.pending()) {
    // Looked at between experiments only; a measurement under way is completed first.
    if (cancel != nullptr && cancel->load()) {
      tuner.cancel();
      break;
    }
    if (before) before(tuner.number(), tuner.budget(), *e);
    std::vector<StepSample> samples;
    // Taken before measured(), which may append the next experiment and so change number(). The
    // one just measured stays at number - 1, and it is read from there because e may no longer be
    // valid.
    const unsigned number = tuner.number();
    if (!measure(e->set, e->samples, samples)) {
      tuner.measureFailed();
      break;
    }
    tuner.measured(std::move(samples));
    if (after) after(number, tuner.budget(), tuner.result().experiments[number - 1]);
  }
  return tuner.result();
}

}  // namespace kestrion
