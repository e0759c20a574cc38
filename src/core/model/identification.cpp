#include "model/identification.h"

#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <unsupported/Eigen/NonLinearOptimization>
#include <unsupported/Eigen/NumericalDiff>

#include "model/figures.h"
#include "model/sample_noise.h"

namespace kestrion {

namespace {

constexpr unsigned kMaxWholeDelay = 64;
constexpr double kSecondOrderGain = 0.9;  // second order kept below this share of the error
constexpr double kAtLimitMostShare = 0.5;

constexpr double kRestActuator = 0.0;  // u0, V
constexpr std::size_t kStartLeast = 3, kStartMost = 8;

// The measurement on a grid of whole periods from the first sample, as
// deviations from the initial rest: the actuator of every period less u0 (a
// gap holds the value before it) and where the received outputs, less y0,
// sit on the grid.
struct Record {
  double period = 0;
  std::vector<double> u;        // one a period, first sample to last but one
  std::vector<std::size_t> at;  // grid index of each received output
  std::vector<double> y;        // the received outputs
};

Record recordOf(const std::vector<StepSample>& x, double period) {
  Record r;
  r.period = period;
  const double y0 = x.front().y;
  const unsigned first = x.front().number;
  std::size_t k = 0;
  for (unsigned n = first; n < x.back().number; ++n) {
    while (k + 1 < x.size() && x[k + 1].number <= n) ++k;
    r.u.push_back(x[k].u - kRestActuator);
  }
  for (const StepSample& s : x) {
    r.at.push_back(s.number - first);
    r.y.push_back(s.y - y0);
  }
  return r;
}

// How a parameter vector maps to a model: p = (K, ln(T1/T) [, ln(T2/T)]
// [, sqrt(L/T)]); a fixed dead time when L is not among them. The logarithms
// keep the lags positive without bounds.
struct Shape {
  bool secondOrder;
  bool freeDeadTime;
  double fixedDeadTime;

  int size() const { return 2 + (secondOrder ? 1 : 0) + (freeDeadTime ? 1 : 0); }
  LagModel model(const Eigen::VectorXd& p, double T) const {
    LagModel m;
    m.gain = p[0];
    m.tau1 = T * std::exp(p[1]);
    m.tau2 = secondOrder ? T * std::exp(p[2]) : 0.0;
    m.deadTime = freeDeadTime ? T * p[size() - 1] * p[size() - 1] : fixedDeadTime;
    return m;
  }
  Eigen::VectorXd params(const LagModel& m, double T) const {
    Eigen::VectorXd p(size());
    p[0] = m.gain;
    p[1] = std::log(m.tau1 / T);
    if (secondOrder) p[2] = std::log(m.tau2 / T);
    if (freeDeadTime) p[size() - 1] = std::sqrt(m.deadTime / T);
    return p;
  }
};

struct Residuals {
  using Scalar = double;
  using InputType = Eigen::VectorXd;
  using ValueType = Eigen::VectorXd;
  using JacobianType = Eigen::MatrixXd;
  enum { InputsAtCompileTime = Eigen::Dynamic, ValuesAtCompileTime = Eigen::Dynamic };

  const Record* record;
  Shape shape;

  int inputs() const { return shape.size(); }
  int values() const { return static_cast<int>(record->y.size()); }
  int operator()(const Eigen::VectorXd& p, Eigen::VectorXd& out) const {
    const std::vector<double> sim =
        simulateLagModel(shape.model(p, record->period), record->period, 0, record->u);
    for (std::size_t i = 0; i < record->y.size(); ++i)
      out[static_cast<Eigen::Index>(i)] = sim[record->at[i]] - record->y[i];
    return 0;
  }
};

struct Fit {
  LagModel model;
  double sse = std::numeric_limits<double>::infinity();
};

double sumOfSquares(const Record& r, const LagModel& m) {
  const std::vector<double> sim = simulateLagModel(m, r.period, 0, r.u);
  double sse = 0;
  for (std::size_t i = 0; i < r.y.size(); ++i) {
    const double e = sim[r.at[i]] - r.y[i];
    sse += e * e;
  }
  return std::isfinite(sse) ? sse : std::numeric_limits<double>::infinity();
}

bool plausible(const LagModel& m, double duration) {
  return std::isfinite(m.gain) && std::isfinite(m.tau1) && std::isfinite(m.tau2) &&
         std::isfinite(m.deadTime) && std::fabs(m.gain) < 1e6 && m.tau1 < 1e3 * duration &&
         m.tau2 < 1e3 * duration;
}

// Levenberg-Marquardt from `start`; keeps the result in `best` when better.
void fitFrom(const Record& r, const Shape& shape, const LagModel& start, Fit& best) {
  Residuals f{&r, shape};
  Eigen::NumericalDiff<Residuals> diff(f);
  Eigen::LevenbergMarquardt<Eigen::NumericalDiff<Residuals>> lm(diff);
  lm.parameters.maxfev = 60 * shape.size();
  lm.parameters.xtol = 1e-10;
  lm.parameters.ftol = 1e-12;
  Eigen::VectorXd p = shape.params(start, r.period);
  lm.minimize(p);
  const LagModel m = shape.model(p, r.period);
  const double duration = r.period * static_cast<double>(r.u.size());
  if (!plausible(m, duration)) return;
  const double sse = sumOfSquares(r, m);
  if (sse < best.sse) best = {m, sse};
}

// Lags to start from, as shares of the run's length.
std::vector<LagModel> starts(double gain, double duration, bool secondOrder, double deadTime) {
  std::vector<LagModel> out;
  for (double share : {0.03, 0.1, 0.3}) {
    const double tau1 = share * duration;
    out.push_back({gain, tau1, secondOrder ? tau1 / 4 : 0.0, deadTime});
  }
  return out;
}

Fit fitShape(const Record& r, const Shape& shape, const std::vector<LagModel>& from) {
  Fit best;
  for (const LagModel& m : from) fitFrom(r, shape, m, best);
  return best;
}

double span(const std::vector<StepSample>& x, double StepSample::*field) {
  const auto [lo, hi] = std::minmax_element(
      x.begin(), x.end(),
      [field](const StepSample& a, const StepSample& b) { return a.*field < b.*field; });
  return (*hi).*field - (*lo).*field;
}

IdentifyError check(const std::vector<StepSample>& x, double period) {
  if (!(std::isfinite(period) && period > 0)) return IdentifyError::NoPeriod;
  if (x.size() < kIdentifyMinSamples) return IdentifyError::TooFewSamples;
  const double twoCounts = 2 * kVoltsPerCount * (1 - 1e-6);
  const auto count = [&](double sign) {
    return std::count_if(x.begin(), x.end(), [sign](const StepSample& s) {
      return sign * s.u >= kActuatorLimitShareLevelV;
    });
  };
  const std::ptrdiff_t high = count(1), low = count(-1);
  const std::ptrdiff_t all = static_cast<std::ptrdiff_t>(x.size());
  const bool oneLimitThroughout = high == all || low == all;
  if (span(x, &StepSample::u) < twoCounts && !oneLimitThroughout)
    return IdentifyError::NoActuatorChange;
  if (high + low > kAtLimitMostShare * static_cast<double>(x.size()) && !oneLimitThroughout)
    return IdentifyError::ActuatorAtLimit;
  if (span(x, &StepSample::y) < twoCounts) return IdentifyError::NoResponse;
  return IdentifyError::None;
}

// The steady-state gain the run's end suggests: the output's deviation over
// the mean actuator's of its last tenth.
double startGain(const Record& r) {
  const std::size_t tail = std::max<std::size_t>(1, r.u.size() / 10);
  double u = 0;
  for (std::size_t k = r.u.size() - tail; k < r.u.size(); ++k) u += r.u[k];
  u /= static_cast<double>(tail);
  return std::fabs(u) > 0.05 ? r.y.back() / u : 1.0;
}

// Least-squares slope of `y` against `t` over their first n values.
double slope(const std::vector<double>& t, const std::vector<double>& y, std::size_t n) {
  double tm = 0, ym = 0;
  for (std::size_t i = 0; i < n; ++i) {
    tm += t[i];
    ym += y[i];
  }
  tm /= static_cast<double>(n);
  ym /= static_cast<double>(n);
  double ty = 0, tt = 0;
  for (std::size_t i = 0; i < n; ++i) {
    ty += (t[i] - tm) * (y[i] - ym);
    tt += (t[i] - tm) * (t[i] - tm);
  }
  return ty / tt;
}

// The output's slope over the first samples less the model's there, in V/s,
// when the noise does not explain it; nothing when it does.
std::optional<double> motionAtStart(const std::vector<StepSample>& x, const Record& r,
                                    const LagModel& m) {
  const std::size_t n = std::clamp(x.size() / 10, kStartLeast, kStartMost);
  const std::vector<double> sim = simulateLagModel(m, r.period, 0, r.u);
  std::vector<double> t(n), residual(n);
  for (std::size_t i = 0; i < n; ++i) {
    t[i] = static_cast<double>(r.at[i]) * r.period;
    residual[i] = r.y[i] - sim[r.at[i]];
  }
  const double excess = slope(t, residual, n);
  const double allowed =
      std::max(2 * kVoltsPerCount, 3 * outputNoise(x.data(), x.size())) / (t[n - 1] - t[0]);
  if (std::fabs(excess) <= allowed) return std::nullopt;
  return excess;
}

}  // namespace

const char* identifyErrorText(IdentifyError error) {
  switch (error) {
    case IdentifyError::None:
      return "The plant was identified.";
    case IdentifyError::NoPeriod:
      return "The sampling period is not known: load or set the regulator first.";
    case IdentifyError::TooFewSamples:
      return "Too few samples to identify the plant: measure at least 10.";
    case IdentifyError::NoActuatorChange:
      return "The actuator did not change during the run: nothing shows how the plant responds.";
    case IdentifyError::ActuatorAtLimit:
      return "The actuator was at its limit for most of the run: the plant's response is "
             "hidden behind it.";
    case IdentifyError::NoResponse:
      return "The output did not change during the run: nothing shows how the plant responds.";
    case IdentifyError::NoFit:
      return "No model of the form K e^(-Ls)/((T1 s+1)(T2 s+1)) fits the run.";
  }
  return "Unknown identification error.";
}

std::string identifyWarningText(const IdentifyWarning& warning) {
  const std::string number = fixedText(warning.value, 1);
  switch (warning.kind) {
    case IdentifyWarning::Kind::MovingAtStart:
      return "The output was moving at the start (" + number +
             " V/s): wait for rest and measure again.";
    case IdentifyWarning::Kind::PoorFit:
      return "The model fits poorly (" + number + " %): the suggestion may be off.";
  }
  return "";
}

Identification identifyPlant(const std::vector<StepSample>& x, double period) {
  Identification out;
  out.error = check(x, period);
  if (out.error != IdentifyError::None) return out;

  const Record r = recordOf(x, period);
  const double duration = period * static_cast<double>(r.u.size());
  const double gain = startGain(r);

  // Whole-sample dead times, each second-order fit started from the last
  // one's result and from the middle start.
  const unsigned maxDelay =
      std::min<unsigned>(kMaxWholeDelay, static_cast<unsigned>(r.u.size() / 3));
  Fit best;
  unsigned bestDelay = 0;
  LagModel warm = starts(gain, duration, true, 0)[1];
  for (unsigned d = 0; d <= maxDelay; ++d) {
    const double L = d * period;
    const Shape shape{true, false, L};
    LagModel middle = starts(gain, duration, true, L)[1];
    warm.deadTime = L;
    const Fit fit = fitShape(
        r, shape, d == 0 ? starts(gain, duration, true, L) : std::vector<LagModel>{warm, middle});
    if (fit.sse < best.sse) {
      best = fit;
      bestDelay = d;
    }
    if (std::isfinite(fit.sse)) warm = fit.model;
  }
  if (!std::isfinite(best.sse)) {
    out.error = IdentifyError::NoFit;
    return out;
  }

  // At that dead time, first order and second, each with L refined; the
  // second order has to earn its lag against an error floor of a tenth of an
  // ADC count a sample, below which fits differ only by rounding.
  const double L = bestDelay * period;
  const auto refined = [&](bool secondOrder, Fit fit) {
    if (!std::isfinite(fit.sse)) return fit;
    LagModel from = fit.model;
    from.deadTime = std::max(L, 0.05 * period);
    fitFrom(r, Shape{secondOrder, true, 0}, from, fit);
    return fit;
  };
  const Fit second = refined(true, best);
  const Fit first =
      refined(false, fitShape(r, Shape{false, false, L}, starts(gain, duration, false, L)));
  const double floor = static_cast<double>(r.y.size()) * std::pow(0.1 * kVoltsPerCount, 2);
  const bool secondOrder =
      std::max(second.sse, floor) < kSecondOrderGain * std::max(first.sse, floor);
  const Fit& chosen = secondOrder ? second : first;
  LagModel m = chosen.model;
  if (m.tau2 > m.tau1) std::swap(m.tau1, m.tau2);
  out.model = m;
  double yMin = r.y.front(), yMax = r.y.front();
  for (double y : r.y) {
    yMin = std::min(yMin, y);
    yMax = std::max(yMax, y);
  }
  out.fitErrorPercent =
      100 * std::sqrt(chosen.sse / static_cast<double>(r.y.size())) / (yMax - yMin);
  if (const std::optional<double> moving = motionAtStart(x, r, m))
    out.warnings.push_back({IdentifyWarning::Kind::MovingAtStart, *moving});
  if (out.fitErrorPercent > kPoorFitPercent)
    out.warnings.push_back({IdentifyWarning::Kind::PoorFit, out.fitErrorPercent});
  return out;
}

}  // namespace kestrion
