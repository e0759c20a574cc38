/*
 * Sums the lengths of connected lines and tests a distance along them against the dash pattern.
 */
#include "plot/dash_run.h"

#include <cmath>

namespace kestrion {

double DashRun::lineFrom(int x0, int y0, int x1, int y1) {
  if (!open_ || x0 != x_ || y0 != y_) length_ = 0;
  const double before = length_;
  length_ += std::hypot(static_cast<double>(x1) - x0, static_cast<double>(y1) - y0);
  open_ = true;
  x_ = x1;
  y_ = y1;
  return before;
}

bool dashCovers(double offset, double width) {
  const double period = (kDashOn + kDashOff) * width;
  const double at = std::fmod(offset, period);
  // The second test is the next dash's leading cap: width 2 inks below 9 and above 15 of 16.
  return at < kDashOn * width + width / 2 || at > period - width / 2;
}

}  // namespace kestrion
