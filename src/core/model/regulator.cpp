/*
 * Computes one actuator voltage a sampling period from the set value and the output. step() picks
 * the two-position or the PID law by iRegul and gives 0 V for any other type. Integral, filter
 * memory and relay state carry over between calls, so reset() belongs before a new run.
 */
#include "model/regulator.h"

#include <algorithm>
#include <cmath>

#include "model/actuator.h"

namespace kestrion {

Regulator::Regulator(const regSettings_float& settings, double period)
    : s_(settings), period_(period) {}

void Regulator::reset() {
  integral_ = d_ = in1_ = in2_ = 0.0;
  on_ = false;
  first_ = true;
}

double Regulator::step(double w, double y) {
  double u = 0.0;
  if (s_.iRegul & REGUL_ONOFF) {
    u = onOff(w, y);
  } else if (s_.iRegul == REGUL_PSD || s_.iRegul == REGUL_BPSD) {
    u = pid(w, y, s_.iRegul == REGUL_BPSD);
  }
  first_ = false;
  return u;
}

double Regulator::pid(double w, double y, bool derivativeOnOutput) {
  const double e = w - y;
  const double v = s_.iK * (s_.iBeta * w - y) + integral_ + derivative(derivativeOnOutput ? -y : e);
  const double u = std::clamp(v, -ACTUATOR_LIMIT_V, ACTUATOR_LIMIT_V);
  // The integral acts from the next step on. What the clamp cut off is fed back: with v 2 V above
  // the limit and iAwindup 0.5, the integral drops by 1 V.
  if (s_.iTi > 0.0f) integral_ += s_.iK * period_ / s_.iTi * e + s_.iAwindup * (u - v);
  return u;
}

double Regulator::derivative(double in) {
  const double T = period_;
  const double K = s_.iK;
  const double Td = s_.iTd;
  const double N = s_.iN;
  const double diff = in - in1_;
  if (Td <= 0.0) {
    d_ = 0.0;
  } else if (s_.iFltr == 1.0f) {
    d_ = K * Td / (2.0 * T) * (in - in2_);
  } else if (s_.iFltr == 2.0f) {
    d_ = Td / (Td + N * T) * d_ + K * Td * N / (Td + N * T) * diff;
  } else if (s_.iFltr == 3.0f) {
    const double a = std::exp(-N * T / Td);
    d_ = a * d_ + K * Td * (1.0 - a) / T * diff;
  } else {
    d_ = K * Td / T * diff;
  }
  // in2_ must take the old input before in1_ is overwritten.
  in2_ = in1_;
  in1_ = in;
  return d_;
}

double Regulator::onOff(double w, double y) {
  const double h = s_.iHyst;
  // Between w - h and w + h the last state holds; the first sample has none, so its side of w
  // decides.
  if (first_) on_ = y < w;
  if (y < w - h) on_ = true;
  if (y > w + h) on_ = false;
  return on_ ? ACTUATOR_LIMIT_V : -ACTUATOR_LIMIT_V;
}

}  // namespace kestrion
