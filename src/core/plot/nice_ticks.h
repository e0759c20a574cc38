// Round steps for a plot's scale: grid lines at 1, 2 or 5 times a power of
// ten, and their labels.
//
// Contract: pure functions, no state; any input is safe (an empty, reversed
// or non-finite range gives no ticks). Labels are written with a point
// whatever the process locale.
#pragma once

#include <cstddef>

namespace kestrion {

// The round step nearest to span / divisions: 1, 2 or 5 times a power of
// ten; 0 when span or divisions is not positive or not finite.
double niceStep(double span, int divisions);

// The multiples of a round step within [low, high], ascending.
struct Ticks {
  double first = 0;
  double step = 0;
  int count = 0;
  double at(int i) const { return first + i * step; }
};

// About `divisions` steps over [low, high]; never more than kMaxTicks ticks.
constexpr int kMaxTicks = 64;
Ticks niceTicks(double low, double high, int divisions);

// `value` with as many decimals as `step` needs (step 0.05: "1.25" -> "1.25",
// step 2: "4"), "0" for a value within a hundredth of a step of zero, then
// `unit`. Writes at most size - 1 characters and a terminator.
void formatTick(char* buf, std::size_t size, double value, double step, const char* unit);

}  // namespace kestrion
