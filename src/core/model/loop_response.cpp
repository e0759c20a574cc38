/*
 * Evaluates the sampled control loop at z = e^(jωT) and reads its stability, sensitivity peaks and
 * margins from the curve. The constructor reduces plant model and regulator settings to a few
 * difference-equation coefficients, from which openLoop gives L at any frequency. loopRobustness
 * scans L up to π/T, counts how often 1 + L winds around 0, then refines peaks and crossings by
 * evaluating L again between the scanned points. The overload taking settings does this only for
 * regulators with a linear law.
 */
#include "model/loop_response.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/sampling_period.h"

namespace kestrion {

namespace {

using Complex = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;
constexpr double kGridPerDecade = 32;
constexpr double kMostTurn = 0.2;  // rad between neighbouring points of the scan
constexpr int kMostHalvings = 12;
constexpr int kRefineSteps = 26;

// Division without the library's checks for infinities (a few times
// faster): the denominators here are never 0 or infinite.
Complex quotient(Complex a, Complex b) {
  const double n = b.real() * b.real() + b.imag() * b.imag();
  return {(a.real() * b.real() + a.imag() * b.imag()) / n,
          (a.imag() * b.real() - a.real() * b.imag()) / n};
}

}  // namespace

// Requires a period greater than 0. The lags become x1' = a1 x1 + g1 and x2' = a2 x2 + b x1 + g2,
// the late terms driven by the input delay_ periods back and the early terms by the one before it.
// A dead time of 0.25 s at T = 0.1 s gives delay_ = 2 and f = 0.5.
LoopResponse::LoopResponse(const LagModel& model, const regSettings_float& set, double period)
    : period_(period) {
  const double tau1 = std::max(0.0, model.tau1);
  const double tau2 = std::max(0.0, model.tau2);
  const double delays = std::max(0.0, model.deadTime) / period;
  delay_ = static_cast<unsigned>(std::floor(delays));
  const double f = delays - delay_;
  const bool fractional = f > 1e-9;  // as the simulator reads it
  const LagHold early = lagHold(tau1, tau2, f * period);
  const LagHold late = lagHold(tau1, tau2, (fractional ? 1 - f : 1) * period);
  const double K = model.gain;
  // Chains the two holds of a period: the state after the early hold enters the late one, so the
  // poles multiply and the early input is carried through the late hold's e1, phi and e2.
  if (fractional) {
    a1_ = late.e1 * early.e1;
    a2_ = late.e2 * early.e2;
    b_ = late.phi * early.e1 + late.e2 * early.phi;
    const double g1 = K * (1 - early.e1), g2 = K * (1 - early.phi - early.e2);
    early1_ = late.e1 * g1;
    early2_ = late.phi * g1 + late.e2 * g2;
  } else {
    a1_ = late.e1;
    a2_ = late.e2;
    b_ = late.phi;
    early1_ = early2_ = 0;
  }
  late1_ = K * (1 - late.e1);
  late2_ = K * (1 - late.phi - late.e2);

  k_ = set.iK;
  beta_ = set.iBeta;
  integral_ = set.iTi > 0.0f ? set.iK * period / set.iTi : 0.0;
  td_ = set.iTd;
  filter_ = set.iFltr == 1.0f ? 1 : set.iFltr == 2.0f ? 2 : set.iFltr == 3.0f ? 3 : 0;
  const double N = set.iN;
  // Both filters pass slow signals like the plain difference, as dB_/(1 - dA_) = K Td/T. For
  // filter 2 with Td = 1, N = 10, T = 0.1: dA_ = 0.5, dB_ = 5 K, ratio 10 K.
  if (filter_ == 2 && td_ > 0) {
    dA_ = td_ / (td_ + N * period);
    dB_ = k_ * td_ * N / (td_ + N * period);
  } else if (filter_ == 3 && td_ > 0) {
    dA_ = std::exp(-N * period / td_);
    dB_ = k_ * td_ * (1 - dA_) / period;
  }
  // With N = 0 the pole dA_ is 1, and derivative() would divide 0 by 0 at ω = 0; a zero td_ makes
  // it return first.
  if ((filter_ == 2 || filter_ == 3) && dB_ == 0) td_ = 0;  // N = 0: no derivative
  // A sum of the time constants is at least as long as the longest, so the scan derived from it
  // starts low enough.
  slowest_ = period + tau1 + tau2 + delays * period + std::max(0.0f, set.iTi) +
             (N > 0 ? std::max(0.0, td_) / N : 0.0);
  derivativeOnOutput_ = set.iRegul == REGUL_BPSD;
}

double LoopResponse::nyquist() const {
  return kPi / period_;
}

// Solves the two difference equations for x2 over the input; q = 1/z delays the early terms by one
// period. At ω = 0 the result is the model's gain.
Complex LoopResponse::plant(double omega) const {
  const Complex z = std::polar(1.0, omega * period_);
  const Complex q = std::conj(z);
  const Complex g1 = late1_ + early1_ * q, g2 = late2_ + early2_ * q;
  const Complex p = quotient(b_ * g1 + g2 * (z - a1_), (z - a1_) * (z - a2_));
  return delay_ == 0 ? p : p * std::polar(1.0, -omega * period_ * delay_);
}

Complex LoopResponse::derivative(Complex q) const {
  if (!(td_ > 0)) return 0.0;
  switch (filter_) {
    // The mean of the last two differences; it vanishes at π/T, where q = -1.
    case 1:
      return k_ * td_ / (2 * period_) * (1.0 - q * q);
    case 2:
    case 3:
      return dB_ * quotient(1.0 - q, 1.0 - dA_ * q);
    default:
      return k_ * td_ / period_ * (1.0 - q);
  }
}

Complex LoopResponse::integral(Complex z) const {
  // The test also avoids 0/0 at z = 1, so that feedback(0) works for a regulator without an
  // integral.
  return integral_ != 0 ? quotient(integral_, z - 1.0) : Complex(0.0);
}

Complex LoopResponse::feedback(double omega) const {
  const Complex z = std::polar(1.0, omega * period_);
  return k_ + integral(z) + derivative(std::conj(z));
}

Complex LoopResponse::setpoint(double omega) const {
  const Complex z = std::polar(1.0, omega * period_);
  const Complex d = derivativeOnOutput_ ? Complex(0.0) : derivative(std::conj(z));
  return k_ * beta_ + integral(z) + d;
}

// Equals feedback(ω) · plant(ω), written out to share z and one division; a change to either of
// those belongs here too.
Complex LoopResponse::openLoop(double omega) const {
  const Complex z = std::polar(1.0, omega * period_);
  const Complex q = std::conj(z);
  const Complex g1 = late1_ + early1_ * q, g2 = late2_ + early2_ * q;
  const Complex c = k_ + integral(z) + derivative(q);
  Complex l = quotient(c * (b_ * g1 + g2 * (z - a1_)), (z - a1_) * (z - a2_));
  return delay_ == 0 ? l : l * std::polar(1.0, -omega * period_ * delay_);
}

namespace {

struct Point {
  double w;
  Complex l;
};

// The open loop from low frequencies to π/T: a logarithmic grid, halved
// wherever L or 1 + L turns by more than kMostTurn between neighbours, so
// that the winding and every crossing are seen.
std::vector<Point> scan(const LoopResponse& loop, double lowest) {
  const double top = loop.nyquist();
  const int n = std::max(2, static_cast<int>(std::ceil(kGridPerDecade * std::log10(top / lowest))));
  std::vector<Point> out;
  out.reserve(4 * static_cast<std::size_t>(n));
  // Appends only b, since a is already in the list; taking the left half first keeps the points in
  // ascending ω. The depth limit ends the halving where L jumps however close the points are.
  const auto add = [&](auto&& self, const Point& a, const Point& b, int depth) -> void {
    const bool turns = std::fabs(std::arg(b.l * std::conj(a.l))) > kMostTurn ||
                       std::fabs(std::arg((1.0 + b.l) * std::conj(1.0 + a.l))) > kMostTurn;
    if (turns && depth < kMostHalvings) {
      const double w = std::sqrt(a.w * b.w);
      const Point m{w, loop.openLoop(w)};
      self(self, a, m, depth + 1);
      self(self, m, b, depth + 1);
      return;
    }
    out.push_back(b);
  };
  Point prev{lowest, loop.openLoop(lowest)};
  out.push_back(prev);
  for (int i = 1; i <= n; ++i) {
    // The last point is π/T itself, not a rounded power, because loopRobustness relies on L being
    // real there.
    const double w = i == n ? top : lowest * std::pow(top / lowest, static_cast<double>(i) / n);
    const Point next{w, loop.openLoop(w)};
    add(add, prev, next, 0);
    prev = next;
  }
  return out;
}

// The ω in [lo, hi] where f (continuous, of opposite signs at the ends)
// changes sign, by bisection on log ω.
template <class F>
double crossing(double lo, double hi, F f) {
  const bool loPositive = f(lo) > 0;
  for (int i = 0; i < kRefineSteps; ++i) {
    const double m = std::sqrt(lo * hi);
    (f(m) > 0) == loPositive ? lo = m : hi = m;
  }
  return std::sqrt(lo * hi);
}

// The peak of f around the grid's largest value (golden section between its
// neighbours).
template <class F>
double peak(const std::vector<Point>& pts, F f) {
  std::size_t best = 0;
  double value = -1;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const double v = f(pts[i].w);
    if (v > value) {
      value = v;
      best = i;
    }
  }
  double lo = pts[best > 0 ? best - 1 : 0].w, hi = pts[std::min(best + 1, pts.size() - 1)].w;
  // With this ratio one inner point of the shrunken interval coincides with an old one, so each
  // step costs one evaluation: on 0..1 the points are 0.382 and 0.618, and cutting at 0.618 leaves
  // 0.382 as the new x2.
  const double g = (std::sqrt(5.0) - 1) / 2;
  double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
  double f1 = f(x1), f2 = f(x2);
  for (int i = 0; i < kRefineSteps; ++i) {
    if (f1 > f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - g * (hi - lo);
      f1 = f(x1);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + g * (hi - lo);
      f2 = f(x2);
    }
  }
  // The grid's own value stays in the running, as the section search may settle on a lower hump.
  return std::max({value, f1, f2});
}

double wrapped(double angle) {
  return std::remainder(angle, 2 * kPi);
}

}  // namespace

Robustness loopRobustness(const LoopResponse& loop) {
  // A hundredth of the slowest corner (10^-4 of π/T at most): L is near its
  // low-frequency asymptote there.
  const double lowest = std::min(1e-4 * loop.nyquist(), 1e-2 / loop.slowestTime());
  const std::vector<Point> pts = scan(loop, lowest);
  Robustness r;

  // Winding of 1 + L: twice the upper half circle plus the small arc around
  // z = 1, where L ≈ c/(z − 1) turns by −π.
  const double dc = std::real(loop.plant(0.0));
  const bool integrates = loop.integralGain() * dc != 0;
  // The angle of 1 + L just above ω = 0: an integral makes L run off along the imaginary axis,
  // otherwise 1 + L is real and the angle is 0 or π.
  const double start = integrates ? (loop.integralGain() * dc > 0 ? -kPi / 2 : kPi / 2)
                                  : std::arg(1.0 + std::real(loop.feedback(0.0)) * dc);
  double turn = wrapped(std::arg(1.0 + pts.front().l) - start);
  for (std::size_t i = 1; i < pts.size(); ++i)
    turn += std::arg((1.0 + pts[i].l) * std::conj(1.0 + pts[i - 1].l));
  // A stable loop with an integral turns from -π/2 to 0, so 2 · π/2 - π = 0. Full windings are
  // multiples of 2π, hence the comparison with π; zero means stable as long as no open-loop pole
  // lies outside the unit circle.
  const double winding = 2 * turn - (integrates ? kPi : 0.0);
  r.stable = std::fabs(winding) < kPi;

  // At ω = 0: with an integral S = 0 and T = 1, else L is the DC gain.
  const double l0 = integrates ? 0.0 : std::real(loop.feedback(0.0)) * dc;
  r.ms = std::max(integrates ? 0.0 : 1 / std::fabs(1 + l0),
                  peak(pts, [&](double w) { return 1 / std::abs(1.0 + loop.openLoop(w)); }));
  r.mt = std::max(integrates ? 1.0 : std::fabs(l0 / (1 + l0)), peak(pts, [&](double w) {
                    const Complex l = loop.openLoop(w);
                    return std::abs(l) / std::abs(1.0 + l);
                  }));

  const auto gainLess1 = [&](double w) { return std::abs(loop.openLoop(w)) - 1; };
  const auto imag = [&](double w) { return std::imag(loop.openLoop(w)); };
  std::optional<double> largestBelowOne;
  for (std::size_t i = 1; i < pts.size(); ++i) {
    const Point& a = pts[i - 1];
    const Point& b = pts[i];
    if ((std::abs(a.l) - 1) * (std::abs(b.l) - 1) < 0) {
      const double w = crossing(a.w, b.w, gainLess1);
      // The phase's distance from -180°: -120° gives 60°, -200° gives -20°. The smallest over all
      // the crossings is kept, with its frequency.
      const double pm = wrapped(std::arg(loop.openLoop(w)) + kPi);
      const double pmDeg = pm * 180 / kPi;
      if (!r.phaseMarginDeg || pmDeg < *r.phaseMarginDeg) {
        r.phaseMarginDeg = pmDeg;
        r.crossover = w;
      }
      // A negative phase margin counts as no delay margin. The minimum is kept separately, since a
      // crossing at higher ω can have more phase yet tolerate less delay.
      const double dm = std::max(0.0, pm) / w;
      if (!r.delayMargin || dm < *r.delayMargin) r.delayMargin = dm;
    }
    // At π/T L is real and its imaginary part mere rounding, so a sign change may not show; a
    // negative end point counts as a crossing by itself, without bisection.
    const bool lastOnAxis = i + 1 == pts.size() && std::real(b.l) < 0;
    if ((std::imag(a.l) * std::imag(b.l) < 0 && std::real(a.l + b.l) < 0) || lastOnAxis) {
      const double w =
          lastOnAxis && std::imag(a.l) * std::imag(b.l) >= 0 ? b.w : crossing(a.w, b.w, imag);
      const double g = std::abs(loop.openLoop(w));
      // Only crossings below 1 limit a gain increase, and the largest is reached first: 0.5 gives
      // about 6 dB.
      if (g < 1 && (!largestBelowOne || g > *largestBelowOne)) largestBelowOne = g;
    }
  }
  if (largestBelowOne) r.gainMarginDb = -20 * std::log10(*largestBelowOne);
  return r;
}

bool hasLinearLaw(const regSettings_float& set) {
  return set.iRegul == REGUL_PSD || set.iRegul == REGUL_BPSD;
}

std::optional<Robustness> loopRobustness(const LagModel& model, const regSettings_float& set) {
  // Other regulator types have no transfer function here, so the test precedes building the
  // response.
  if (!hasLinearLaw(set)) return std::nullopt;
  return loopRobustness(LoopResponse(model, set, boardSamplingPeriod(set)));
}

}  // namespace kestrion
