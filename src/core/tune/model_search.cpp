/*
 * Searches for the controller set with the lowest predicted step error within the overshoot and Ms
 * limits, once for each of the two controller types. A global search and three sets derived from
 * the tuning rules give four starting points; each is refined by local optimisers and then stepped
 * on the board's grid. All stages judge a set by the same assessment and the same ordering, so a
 * later stage replaces a result only with a better one. The optimisers work on a six-value vector
 * that is converted to and from a settings record.
 */
#include "tune/model_search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlopt.hpp>
#include <vector>

#include "model/sampling_period.h"
#include "model/suggestion.h"

namespace kestrion {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Twelve bits reach 4095 / 64 = 63.984, so this stays just inside the field.
constexpr double kFieldMost = 63.98;  // of the 12-bit fields scaled by 64
constexpr double kStep = 1.0 / 64;    // their grid
constexpr float kFilterBackDifferences = 2;
// An excess of 0.1 multiplies the objective by 1 + 20 × 0.1 = 3.
constexpr double kPenalty = 20;
constexpr int kGlobalEvaluations = 1500;
constexpr int kLocalEvaluations = 300;
constexpr int kPolishRounds = 12;

// x = (ln K, ln Ti, Td share, ln N, Beta, Awindup).
constexpr unsigned kDimensions = 6;

struct Bounds {
  std::vector<double> lower, upper;
  double tdMost;
};

// K, Ti and N are bounded as logarithms, so equal moves are equal ratios. The scale is at least
// one sampling period, which keeps the Ti range usable for a very fast plant.
Bounds boundsFor(const LagModel& m, double period) {
  const double scale = std::max(period, m.tau1 + m.tau2 + m.deadTime);
  Bounds b;
  const double kLo = std::max(kStep, 0.05 / m.gain), kHi = std::min(kFieldMost, 50 / m.gain);
  const double tiLo = std::max(kStep, 0.05 * scale), tiHi = std::min(kFieldMost, 10 * scale);
  b.tdMost = std::min(kFieldMost, scale);
  b.lower = {std::log(kLo), std::log(tiLo), 0, std::log(2.0), 0.3, 0};
  // The inner max keeps upper from falling below lower. With a gain of 5000, kHi is 0.01 but kLo
  // is 1/64, so K is pinned to 1/64.
  b.upper = {std::log(std::max(kLo, kHi)), std::log(std::max(tiLo, tiHi)), 1, std::log(40.0), 2, 1};
  return b;
}

// The inverse of pointOf for points within the bounds. Fields not assigned here keep their values
// from current.
regSettings_float setAt(const regSettings_float& current, int8_t type, const Bounds& b,
                        const std::vector<double>& x) {
  regSettings_float s = current;
  s.iRegul = type;
  s.iK = static_cast<float>(std::exp(x[0]));
  s.iTi = static_cast<float>(std::exp(x[1]));
  s.iTd = static_cast<float>(x[2] * b.tdMost);
  s.iN = static_cast<float>(std::exp(x[3]));
  s.iBeta = static_cast<float>(x[4]);
  s.iAwindup = static_cast<float>(x[5]);
  s.iFltr = kFilterBackDifferences;
  return s;
}

// How far a set is from the limits, 0 within them.
double excess(const Assessment& a, const SearchLimits& limits) {
  // Stability comes first because assessSet leaves the objective at 0 when it has no robustness
  // figures, and that 0 must not pass for a perfect score.
  if (!a.stable || !std::isfinite(a.objective)) return kInfinity;
  const double over = a.predicted.overshootPercent.value_or(kInfinity);
  // Overshoot counts relative to its limit, Ms as a plain difference: 7 % against 5 % gives 0.4,
  // and Ms 1.7 against 1.6 adds 0.1. The divisor of at least 1 allows an overshoot limit of 0.
  return std::max(0.0, over - limits.maxOvershootPercent) /
             std::max(1.0, limits.maxOvershootPercent) +
         std::max(0.0, a.robustness.ms - limits.maxMs);
}

double penalised(const Assessment& a, const SearchLimits& limits) {
  const double e = excess(a, limits);
  // A large finite number in place of infinity, so the optimisers have an ordinary value to
  // compare.
  if (!std::isfinite(e)) return 1e12;
  return a.objective * (1 + kPenalty * e);
}

// Better: within the limits before not; then the lower objective (or the
// smaller excess when neither is within).
bool better(const Assessment& a, const Assessment& b, const SearchLimits& limits) {
  // When both sets are outside the limits the penalised objective decides, so a larger excess can
  // still win: objective 4 with excess 0.2 scores 20 and beats objective 10 with excess 0.1, which
  // scores 30. Ties return false, so the set already held stays.
  if (a.withinLimits != b.withinLimits) return a.withinLimits;
  if (a.withinLimits) return a.objective < b.objective;
  return penalised(a, limits) < penalised(b, limits);
}

// The search for one controller type. It keeps references to the model, the current set and the
// limits, which must outlive it.
class TypeSearch {
 public:
  TypeSearch(const LagModel& model, const regSettings_float& current, int8_t type,
             const SearchLimits& limits)
      : model_(model),
        current_(current),
        type_(type),
        limits_(limits),
        bounds_(boundsFor(model, boardSamplingPeriod(current))) {}

  // The best set as the board takes it, and its assessment. Local chains
  // from the global search's best and from the rules' set (`start`).
  regSettings_float run(const regSettings_float& start, Assessment& out) {
    std::vector<double> global(kDimensions);
    for (unsigned i = 0; i < kDimensions; ++i)
      global[i] = (bounds_.lower[i] + bounds_.upper[i]) / 2;
    double value = 0;
    optimise(nlopt::GN_DIRECT_L, kGlobalEvaluations, false, global, value);
    // The rules' set, and variants with a slower integral and more setpoint
    // weight or the other way round: ITAE's valleys run along Ti and Beta.
    // Each chain's end is polished on the grid, where the derivative's
    // kick into the actuator limit makes the figures jump: the best
    // polished set wins.
    regSettings_float slower = start, faster = start;
    slower.iTi *= 2;
    slower.iBeta = 1.2f;
    faster.iTi *= 0.7f;
    faster.iBeta = 0.7f;
    regSettings_float best = {};
    bool any = false;
    // Each x is a copy refined on its own, so a poor start cannot spoil the others. Variants
    // outside the bounds are pulled in by pointOf.
    for (std::vector<double> x : {global, pointOf(start), pointOf(slower), pointOf(faster)}) {
      for (int chain = 0; chain < 2; ++chain) {  // a restart: the first often stops on a kink
        // The first method sees the limits as a penalty; the second starts from its result and
        // treats them as constraints.
        optimise(nlopt::LN_SBPLX, kLocalEvaluations, false, x, value);
        optimise(nlopt::LN_COBYLA, kLocalEvaluations, true, x, value);
      }
      Assessment a;
      // Rounding to the board's values can shift the figures, so the rounded set is assessed
      // afresh inside polish, not the optimiser's point.
      const regSettings_float set = polish(asSent(setAt(current_, type_, bounds_, x)), a);
      if (!any || better(a, out, limits_)) {
        best = set;
        out = a;
        any = true;
      }
    }
    return best;
  }

  unsigned predictions() const { return predictions_; }

 private:
  std::vector<double> pointOf(const regSettings_float& s) const {
    // The floors keep the logarithms finite when a field is 0.
    std::vector<double> x = {std::log(std::max<double>(s.iK, kStep)),
                             std::log(std::max<double>(s.iTi, kStep)),
                             s.iTd / bounds_.tdMost,
                             std::log(std::max<double>(s.iN, 1)),
                             s.iBeta,
                             s.iAwindup};
    // NLopt refuses a starting point outside its bounds, and the rules' set may lie there.
    for (unsigned i = 0; i < kDimensions; ++i)
      x[i] = std::clamp(x[i], bounds_.lower[i], bounds_.upper[i]);
    return x;
  }

  // Remembers the last point only: the objective and both constraints are asked about the same x,
  // and this predicts it once. The reference is overwritten by the next call with a different x,
  // so callers that need two assessments must copy.
  const Assessment& at(const std::vector<double>& x) {
    if (x != lastX_) {
      lastX_ = x;
      last_ = assess(setAt(current_, type_, bounds_, x));
    }
    return last_;
  }

  Assessment assess(const regSettings_float& set) {
    ++predictions_;
    return assessSet(model_, set, limits_);
  }

  // Static, because NLopt takes a plain function and a data pointer, here the search itself. The
  // gradient argument goes unused since the chosen methods need no derivatives.
  static double penalisedAt(const std::vector<double>& x, std::vector<double>&, void* data) {
    auto* self = static_cast<TypeSearch*>(data);
    return penalised(self->at(x), self->limits_);
  }
  static double objectiveAt(const std::vector<double>& x, std::vector<double>&, void* data) {
    auto* self = static_cast<TypeSearch*>(data);
    const Assessment& a = self->at(x);
    return a.stable && std::isfinite(a.objective) ? a.objective : 1e12;
  }
  // NLopt counts a constraint as met at 0 or below: 7 % against a limit of 5 % gives 2. An unknown
  // overshoot becomes a large violation.
  static double overshootOver(const std::vector<double>& x, std::vector<double>&, void* data) {
    auto* self = static_cast<TypeSearch*>(data);
    const Assessment& a = self->at(x);
    return a.predicted.overshootPercent.value_or(1e6) - self->limits_.maxOvershootPercent;
  }
  static double msOver(const std::vector<double>& x, std::vector<double>&, void* data) {
    auto* self = static_cast<TypeSearch*>(data);
    const Assessment& a = self->at(x);
    return (a.stable ? a.robustness.ms : 1e6) - self->limits_.maxMs;
  }

  // Keeps in `x` the best point the method found, as judged by better().
  void optimise(nlopt::algorithm method, int evaluations, bool constrained, std::vector<double>& x,
                double& value) {
    nlopt::opt opt(method, kDimensions);
    opt.set_lower_bounds(bounds_.lower);
    opt.set_upper_bounds(bounds_.upper);
    opt.set_maxeval(evaluations);
    opt.set_xtol_rel(1e-4);
    if (constrained) {
      opt.set_min_objective(&TypeSearch::objectiveAt, this);
      opt.add_inequality_constraint(&TypeSearch::overshootOver, this, 1e-3);
      opt.add_inequality_constraint(&TypeSearch::msOver, this, 1e-4);
      std::vector<double> step(kDimensions);
      // The first step is a twentieth of each range, for Beta 0.05 × (2 - 0.3) = 0.085.
      for (unsigned i = 0; i < kDimensions; ++i)
        step[i] = 0.05 * (bounds_.upper[i] - bounds_.lower[i]);
      opt.set_initial_step(step);
    } else {
      opt.set_min_objective(&TypeSearch::penalisedAt, this);
    }
    const Assessment before = at(x);
    std::vector<double> y = x;
    try {
      opt.optimize(y, value);
    } catch (const std::exception&) {
      // Round-off or a failed step: y still holds the best point so far.
    }
    // The end point is assessed again and x changes only if it is better, so a failed or poor run
    // costs time but never loses ground.
    const Assessment after = at(y);
    if (better(after, before, limits_)) x = y;
  }

  // Steps each field by 1, 2, 4 and 8 steps of its grid either way while
  // that betters the set.
  regSettings_float polish(regSettings_float set, Assessment& out) {
    // The set must already be as the board takes it, since the moves below are compared with its
    // field values.
    out = assess(set);
    float regSettings_float::*const fields[] = {
        &regSettings_float::iK, &regSettings_float::iTi,   &regSettings_float::iTd,
        &regSettings_float::iN, &regSettings_float::iBeta, &regSettings_float::iAwindup};
    for (int round = 0; round < kPolishRounds; ++round) {
      bool moved = false;
      for (float regSettings_float::*field : fields) {
        // Each trial starts from the set as last improved, so an accepted step is the base for the
        // next. One grid step is 1/64, and eight make 0.125.
        for (double steps : {1.0, -1.0, 2.0, -2.0, 4.0, -4.0, 8.0, -8.0}) {
          regSettings_float next = set;
          next.*field = static_cast<float>(next.*field + steps * kStep);
          if (next.*field < 0) continue;
          next = asSent(next);
          // The move vanished in the conversion, so a prediction would only repeat a known result.
          if (next.*field == set.*field) continue;
          const Assessment a = assess(next);
          if (better(a, out, limits_)) {
            set = next;
            out = a;
            moved = true;
          }
        }
      }
      // A full round without gain would repeat itself exactly, so the search ends there.
      if (!moved) break;
    }
    return set;
  }

  const LagModel& model_;
  const regSettings_float& current_;
  int8_t type_;
  const SearchLimits& limits_;
  Bounds bounds_;
  std::vector<double> lastX_;
  Assessment last_;
  unsigned predictions_ = 0;
};

}  // namespace

Assessment assessSet(const LagModel& model, const regSettings_float& set,
                     const SearchLimits& limits, unsigned samples) {
  Assessment a;
  const std::optional<Robustness> r = loopRobustness(model, set);
  // Without robustness figures the default assessment goes back: not stable and not within the
  // limits.
  if (!r) return a;
  a.robustness = *r;
  a.stable = r->stable;
  a.predicted = predictStep(model, set, samples).metrics;
  const std::optional<double>& value =
      limits.objective == TuneObjective::Itae ? a.predicted.itae : a.predicted.iae;
  a.objective = value && std::isfinite(*value) ? *value : kInfinity;
  // An unknown overshoot counts as outside the limits.
  a.withinLimits = a.stable && std::isfinite(a.objective) && a.predicted.overshootPercent &&
                   *a.predicted.overshootPercent <= limits.maxOvershootPercent &&
                   a.robustness.ms <= limits.maxMs;
  return a;
}

Candidate searchOnModel(const LagModel& model, const regSettings_float& current,
                        const SearchLimits& limits) {
  Candidate best;
  // Written as negations so that a NaN gain or lag is turned away too.
  if (!(model.gain > 0) || !(model.tau1 > 0)) return best;
  const regSettings_float rules = suggestPsd(model, current).rule;
  Assessment bestAssessment;
  for (int8_t type : {REGUL_PSD, REGUL_BPSD}) {
    TypeSearch search(model, current, type, limits);
    Assessment a;
    const regSettings_float set = search.run(rules, a);
    best.predictions += search.predictions();
    // Only sets within the limits compete, and on equal objectives the type tried first stays. If
    // none qualifies, found remains false and the figures copied below are defaults.
    if (a.withinLimits && (!best.found || a.objective < bestAssessment.objective)) {
      best.found = true;
      best.set = set;
      bestAssessment = a;
    }
  }
  best.predicted = bestAssessment.predicted;
  best.robustness = bestAssessment.robustness;
  return best;
}

}  // namespace kestrion
