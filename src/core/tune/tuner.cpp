#include "tune/tuner.h"

#include <algorithm>
#include <cmath>
#include <nlopt.hpp>

#include "model/sampling_period.h"
#include "model/settings_fields.h"

namespace kestrion {

namespace {

constexpr double kSearchFactor = 4;  // K and Ti: from a quarter to 4 times the suggestion's
constexpr double kInitialLogStep = 0.4;
constexpr double kInitialTdStep = 0.15;  // of Td's range
constexpr double kTolerance = 1e-3;      // relative, on the parameters
// Points the search looks at, measured or found among the sets measured.
constexpr unsigned kMaxLooksPerMeasurement = 8;

// The ITAE, penalised for overshoot beyond the bound; unknown metrics are the
// worst.
double penalised(const StepMetrics& m, double maxOvershoot) {
  if (!m.itae || !m.overshootPercent) return HUGE_VAL;
  return *m.itae * (1 + std::max(0.0, *m.overshootPercent - maxOvershoot));
}

class BoardSearch {
 public:
  BoardSearch(const regSettings_float& inForce, const TuneOptions& options,
              const MeasureFn& measure, const std::atomic<bool>* cancel, const ProgressFn& progress,
              TuneResult& result)
      : inForce_(inForce),
        options_(options),
        measure_(measure),
        cancel_(cancel),
        progress_(progress),
        result_(result) {}

  // Measures `set` (as sent) as a new trial; false when cancelled first.
  bool trial(TrialKind kind, const regSettings_float& set, std::vector<StepSample>* samples) {
    if (cancel_ != nullptr && cancel_->load()) {
      result_.cancelled = true;
      return false;
    }
    TuneTrial t;
    t.kind = kind;
    t.set = set;
    std::vector<StepSample> got;
    t.measured = measure_(set, options_.samples, got);
    if (t.measured) t.metrics = analyseStep(got, options_.samples, boardSamplingPeriod(set));
    result_.trials.push_back(t);
    if (samples != nullptr) *samples = std::move(got);
    if (progress_) progress_(static_cast<unsigned>(result_.trials.size()), most(), t);
    return true;
  }

  void refine(const Suggestion& s) {
    base_ = s.rule;
    tdRange_ = kSearchFactor * (s.rule.iTd > 0 ? s.rule.iTd : s.rule.iTi / 2);
    left_ = options_.refinements;
    const double span = std::log(kSearchFactor);
    nlopt::opt opt(nlopt::LN_NELDERMEAD, 3);
    opt.set_lower_bounds({-span, -span, 0.0});
    opt.set_upper_bounds({span, span, 1.0});
    opt.set_initial_step({kInitialLogStep, kInitialLogStep, kInitialTdStep});
    opt.set_xtol_rel(kTolerance);
    opt.set_maxeval(static_cast<int>(kMaxLooksPerMeasurement * (options_.refinements + 1)));
    opt.set_min_objective(&BoardSearch::objective, this);
    opt_ = &opt;
    std::vector<double> x = {0.0, 0.0, s.rule.iTd / tdRange_};
    double value = 0;
    try {
      opt.optimize(x, value);
    } catch (const std::exception&) {
      // Stopped (measurements used up, cancelled) or given up on round-off:
      // the trials so far are the result either way.
    }
    opt_ = nullptr;
  }

  unsigned most() const { return 2 + options_.refinements; }

 private:
  static double objective(const std::vector<double>& x, std::vector<double>&, void* data) {
    return static_cast<BoardSearch*>(data)->at(x);
  }

  double at(const std::vector<double>& x) {
    // Refinements keep the suggestion's type (PSD or BPSD).
    regSettings_float gains =
        psdSet(inForce_, base_.iK * std::exp(x[0]), base_.iTi * std::exp(x[1]), tdRange_ * x[2]);
    gains.iRegul = base_.iRegul;
    const regSettings_float set = asSent(gains);
    for (const TuneTrial& t : result_.trials)
      if (sameSettings(t.set, set))
        return t.measured ? penalised(t.metrics, options_.maxOvershootPercent) : HUGE_VAL;
    if (left_ == 0 || !trial(TrialKind::Refinement, set, nullptr)) {
      opt_->force_stop();
      return HUGE_VAL;
    }
    --left_;
    const TuneTrial& t = result_.trials.back();
    return t.measured ? penalised(t.metrics, options_.maxOvershootPercent) : HUGE_VAL;
  }

  const regSettings_float& inForce_;
  const TuneOptions& options_;
  const MeasureFn& measure_;
  const std::atomic<bool>* cancel_;
  const ProgressFn& progress_;
  TuneResult& result_;

  regSettings_float base_ = {};
  double tdRange_ = 0;
  unsigned left_ = 0;
  nlopt::opt* opt_ = nullptr;
};

std::optional<std::size_t> bestOf(const std::vector<TuneTrial>& trials, double maxOvershoot) {
  std::optional<std::size_t> best;
  bool bestWithin = false;
  double bestValue = HUGE_VAL;
  for (std::size_t i = 0; i < trials.size(); ++i) {
    const StepMetrics& m = trials[i].metrics;
    if (!trials[i].measured || !m.itae || !m.overshootPercent) continue;
    const bool within = *m.overshootPercent <= maxOvershoot;
    const double value = within ? *m.itae : penalised(m, maxOvershoot);
    if ((within && !bestWithin) || (within == bestWithin && value < bestValue)) {
      best = i;
      bestWithin = within;
      bestValue = value;
    }
  }
  return best;
}

}  // namespace

const char* tuneErrorText(const TuneResult& result) {
  switch (result.error) {
    case TuneError::None:
      return "The tuning ran.";
    case TuneError::MeasureFailed:
      return "The set in force could not be measured.";
    case TuneError::IdentifyFailed:
      return identifyErrorText(result.identification.error);
    case TuneError::SuggestFailed:
      return suggestErrorText(result.suggestion.error);
  }
  return "Unknown tuning error.";
}

TuneResult tuneOnBoard(const regSettings_float& inForce, const TuneOptions& options,
                       const MeasureFn& measure, const std::atomic<bool>* cancel,
                       const ProgressFn& progress) {
  TuneResult result;
  BoardSearch run(inForce, options, measure, cancel, progress, result);
  std::vector<StepSample> samples;
  if (!run.trial(TrialKind::InForce, asSent(inForce), &samples)) return result;
  if (!result.trials.back().measured) {
    result.error = TuneError::MeasureFailed;
    return result;
  }
  result.best = bestOf(result.trials, options.maxOvershootPercent);

  result.identification = identifyPlant(samples, boardSamplingPeriod(inForce));
  if (result.identification.error != IdentifyError::None) {
    result.error = TuneError::IdentifyFailed;
    return result;
  }
  result.suggestion =
      suggestPsd(result.identification.model, inForce, options.closedLoopTime, options.samples);
  if (result.suggestion.error != SuggestError::None) {
    result.error = TuneError::SuggestFailed;
    return result;
  }
  if (run.trial(TrialKind::Suggestion, result.suggestion.asSent, nullptr) &&
      options.refinements > 0)
    run.refine(result.suggestion);
  result.best = bestOf(result.trials, options.maxOvershootPercent);
  return result;
}

}  // namespace kestrion
