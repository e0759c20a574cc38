// Round steps and their labels.
#include "plot/nice_ticks.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace kestrion {

double niceStep(double span, int divisions) {
  if (!(span > 0) || !std::isfinite(span) || divisions <= 0) return 0;
  const double raw = span / divisions;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double fraction = raw / magnitude;  // 1 <= fraction < 10
  // Nearest on a logarithmic scale: the midpoints of 1-2, 2-5 and 5-10.
  const double nice = fraction < 1.41 ? 1 : fraction < 3.16 ? 2 : fraction < 7.07 ? 5 : 10;
  return nice * magnitude;
}

Ticks niceTicks(double low, double high, int divisions) {
  Ticks ticks;
  if (!std::isfinite(low) || !std::isfinite(high) || !(high > low)) return ticks;
  const double step = niceStep(high - low, divisions);
  if (step == 0) return ticks;
  // A thousandth of a step of slack, so that ends on a multiple count.
  const double first = std::ceil(low / step - 1e-3);
  const double last = std::floor(high / step + 1e-3);
  if (!(last >= first) || last - first + 1 > kMaxTicks) return ticks;
  ticks.first = first * step;
  ticks.step = step;
  ticks.count = static_cast<int>(last - first) + 1;
  return ticks;
}

void formatTick(char* buf, std::size_t size, double value, double step, const char* unit) {
  if (size == 0) return;
  // A step of 1, 2 or 5 times 10^-d needs d decimals.
  int decimals = 0;
  if (step > 0 && step < 1 && std::isfinite(step))
    decimals = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  if (decimals > 9) decimals = 9;
  if (!std::isfinite(value)) value = 0;
  if (step > 0 && std::fabs(value) < step / 100) value = 0;
  // Integer arithmetic, so that no locale's decimal comma gets in.
  const double scale = std::pow(10.0, decimals);
  const long long units = std::llround(std::fabs(value) * scale);
  const long long whole = units / static_cast<long long>(scale);
  const long long part = units % static_cast<long long>(scale);
  const char* sign = value < 0 && units != 0 ? "-" : "";
  if (decimals == 0 || units == 0)
    std::snprintf(buf, size, "%s%lld%s", sign, whole, unit);
  else
    std::snprintf(buf, size, "%s%lld.%0*lld%s", sign, whole, decimals, part, unit);
}

}  // namespace kestrion
