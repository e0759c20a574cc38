#include "model/lag_model.h"

#include <algorithm>
#include <cmath>

namespace kestrion {

LagHold lagHold(double tau1, double tau2, double seconds) {
  LagHold h;
  h.e1 = tau1 > 0 ? std::exp(-seconds / tau1) : 0.0;
  h.e2 = tau2 > 0 ? std::exp(-seconds / tau2) : 0.0;
  // phi weighs the first lag's distance from the target in the second's
  // solution: tau1/(tau1 - tau2)·(e1 - e2), with its limit for equal lags.
  const double span = std::max(tau1, tau2);
  if (span <= 0) {
    h.phi = 0.0;
  } else if (std::fabs(tau1 - tau2) <= 1e-7 * span) {
    h.phi = seconds / span * std::exp(-seconds / span);
  } else {
    h.phi = tau1 / (tau1 - tau2) * (h.e1 - h.e2);
  }
  return h;
}

LagModelSimulator::LagModelSimulator(const LagModel& model, double period, double y0)
    : gain_(model.gain), x1_(y0), x2_(y0) {
  const double tau1 = std::max(0.0, model.tau1);
  const double tau2 = std::max(0.0, model.tau2);
  const double delays = std::max(0.0, model.deadTime) / period;
  wholeDelay_ = static_cast<unsigned>(std::floor(delays));
  const double f = delays - wholeDelay_;
  fractional_ = f > 1e-9;
  early_ = lagHold(tau1, tau2, f * period);
  late_ = lagHold(tau1, tau2, (fractional_ ? 1 - f : 1) * period);
  line_.assign(wholeDelay_ + 2, y0);
}

void LagModelSimulator::apply(const LagHold& h, double target) {
  const double d1 = x1_ - target;
  x2_ = target + d1 * h.phi + (x2_ - target) * h.e2;
  x1_ = target + d1 * h.e1;
}

void LagModelSimulator::step(double u) {
  // line_ is a ring of d + 2 inputs with this period's at newest_: the input
  // d periods back is one place further on, d + 1 periods back the next.
  const std::size_t n = line_.size();
  newest_ = (newest_ + 1) % n;
  line_[newest_] = gain_ * u;
  if (fractional_) apply(early_, line_[(newest_ + 1) % n]);
  apply(late_, line_[(newest_ + n - wholeDelay_) % n]);
}

std::vector<double> simulateLagModel(const LagModel& model, double period, double y0,
                                     const std::vector<double>& u) {
  LagModelSimulator sim(model, period, y0);
  std::vector<double> y;
  y.reserve(u.size() + 1);
  y.push_back(sim.output());
  for (double v : u) {
    sim.step(v);
    y.push_back(sim.output());
  }
  return y;
}

}  // namespace kestrion
