/*
 * Multiplies one pass's bytes by the iterations run, so call it after the timed loop.
 */
#include "line_rate.h"

#include <cstdint>

namespace kestrion::bench {

void countLine(benchmark::State& state, double wireBytes) {
  const double bytes = wireBytes * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  // kIsRate divides by the measured time: 11200 bytes in one second give 2.
  state.counters["x_line"] =
      benchmark::Counter(bytes / kLineBytesPerSecond, benchmark::Counter::kIsRate);
}

}  // namespace kestrion::bench
