// The line's rate, which every benchmark reports its speed against.
#pragma once

#include <benchmark/benchmark.h>

namespace kestrion::bench {

// 56000 baud, 8N1: ten bit times a byte.
constexpr double kLineBytesPerSecond = 5600.0;

// Reports `wireBytes` a pass as bytes_per_second, and as "x_line": how many
// times faster than the line delivers those bytes one core handles them.
void countLine(benchmark::State& state, double wireBytes);

}  // namespace kestrion::bench
