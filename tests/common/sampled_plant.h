// The emulator's plant as the board's loop samples it: the two lags behind
// a zero-order hold, Y(k + 1) answering U(k), at z = e^(j w T). By partial
// fractions each lag 1/(tau s + 1) becomes (1 - a) / (z - a), a = e^(-T/tau).
#pragma once

#include <cmath>
#include <complex>

#include "sim/plant.h"

namespace kestrion::test {

inline std::complex<double> sampledPlant(const sim::PlantModel& p, double w, double period) {
  const std::complex<double> z = std::polar(1.0, w * period);
  const auto lag = [&](double tau) {
    const double a = std::exp(-period / tau);
    return (1 - a) / (z - a);
  };
  return p.gain * (p.tau1 * lag(p.tau1) - p.tau2 * lag(p.tau2)) / (p.tau1 - p.tau2);
}

}  // namespace kestrion::test
