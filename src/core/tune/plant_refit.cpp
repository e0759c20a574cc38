/*
 * Scores a plant model by simulating each complete run from its own inputs, and searches for the
 * four parameters with the lowest score. NLopt reaches the score through errorAt, which gets the
 * runs, the period and the time scale from Fit and turns the scaled vector back into a model. The
 * result replaces the start only if it scores lower.
 */
#include "tune/plant_refit.h"

#include <algorithm>
#include <cmath>
#include <nlopt.hpp>

namespace kestrion {

namespace {

constexpr int kEvaluations = 600;

bool whole(const std::vector<StepSample>& run) {
  if (run.size() < 2) return false;
  for (std::size_t k = 0; k < run.size(); ++k)
    if (run[k].number != k) return false;
  return true;
}

struct Fit {
  const std::vector<std::vector<StepSample>>* runs;
  double period;
  double scale;  // of the lags and the dead time, s
};

// x = (K, T1, T2, L), the times in units of `scale`.
LagModel modelAt(const std::vector<double>& x, double scale) {
  return {x[0], x[1] * scale, x[2] * scale, x[3] * scale};
}

double errorAt(const std::vector<double>& x, std::vector<double>&, void* data) {
  const Fit& f = *static_cast<const Fit*>(data);
  const double e = runsSquaredError(modelAt(x, f.scale), *f.runs, f.period);
  // A diverging simulation can give infinity or NaN; a huge finite value still compares and steers
  // the search away.
  return std::isfinite(e) ? e : 1e300;
}

}  // namespace

double runsSquaredError(const LagModel& model, const std::vector<std::vector<StepSample>>& runs,
                        double period) {
  double sse = 0;
  for (const std::vector<StepSample>& run : runs) {
    if (!whole(run)) continue;
    std::vector<double> u;
    u.reserve(run.size() - 1);
    for (std::size_t k = 0; k + 1 < run.size(); ++k) u.push_back(run[k].u);
    // n samples need n - 1 inputs: the last U has no later output to act on.
    const std::vector<double> y = simulateLagModel(model, period, run.front().y, u);
    for (std::size_t k = 0; k < run.size(); ++k) sse += (y[k] - run[k].y) * (y[k] - run[k].y);
  }
  return sse;
}

LagModel refitPlant(const LagModel& start, const std::vector<std::vector<StepSample>>& runs,
                    double period) {
  if (start.gain == 0) return start;
  // Lags 6 and 3 with dead time 1 give scale 10, so the search sees 0.6, 0.3 and 0.1.
  const double scale = std::max(period, start.tau1 + start.tau2 + start.deadTime);
  Fit fit{&runs, period, scale};
  const double k = start.gain;
  // Second lag and dead time may vanish; the gain keeps its sign.
  std::vector<double> lower = {k > 0 ? k / 4 : 4 * k, 0.01, 0, 0};
  // For k = -2 the gain runs from -8 to -0.5.
  std::vector<double> upper = {k > 0 ? 4 * k : k / 4, 10, 5, 2};
  std::vector<double> x = {k, start.tau1 / scale, start.tau2 / scale, start.deadTime / scale};
  // NLopt rejects a starting point outside the bounds.
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::clamp(x[i], lower[i], upper[i]);
  nlopt::opt opt(nlopt::LN_BOBYQA, 4);
  opt.set_lower_bounds(lower);
  opt.set_upper_bounds(upper);
  opt.set_min_objective(&errorAt, &fit);
  opt.set_maxeval(kEvaluations);
  opt.set_xtol_rel(1e-6);
  double value = 0;
  try {
    opt.optimize(x, value);
  } catch (const std::exception&) {
    // Round-off: x holds the best point found.
  }
  LagModel m = modelAt(x, scale);
  if (m.tau2 > m.tau1) std::swap(m.tau1, m.tau2);
  // A tie, a NaN score or no complete run at all (both sums 0) returns the start.
  return runsSquaredError(m, runs, period) < runsSquaredError(start, runs, period) ? m : start;
}

}  // namespace kestrion
