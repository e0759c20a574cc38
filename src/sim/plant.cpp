#include "sim/plant.h"

#include <algorithm>
#include <cmath>

namespace kestrion::sim {

void Plant::hold(double u, double seconds) {
  const double target = model_.gain * std::clamp(u, -ACTUATOR_LIMIT_V, ACTUATOR_LIMIT_V);
  const double t1 = model_.tau1;
  const double t2 = model_.tau2;
  const double e1 = std::exp(-seconds / t1);
  const double e2 = std::exp(-seconds / t2);
  // x1(t) = target + d1 e^(-t/t1); x2(t) = target + c1 e^(-t/t1) + c2 e^(-t/t2).
  const double d1 = x1_ - target;
  const double c1 = d1 * t1 / (t1 - t2);
  const double c2 = x2_ - target - c1;
  x1_ = target + d1 * e1;
  x2_ = target + c1 * e1 + c2 * e2;
}

}  // namespace kestrion::sim
