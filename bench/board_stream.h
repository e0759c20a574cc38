// Fixtures for the benchmarks, made offline by the emulated board: the bytes
// it puts on the line for one step response, and the sample buffer the host's
// protocol fills from them. Also the line's rate, which every benchmark
// reports its speed against.
//
// Contract: each fixture runs its own board and protocol, with no state kept
// between calls; make them before the timed loop, one thread at a time.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "layer2_protocol.h"

namespace kestrion::bench {

// 56000 baud, 8N1: ten bit times a byte.
constexpr double kLineBytesPerSecond = 5600.0;

// The board's answer to a request for `samples` samples (0 asks for 256):
// every sample frame and the end marker, as they go on the line.
std::vector<uint8_t> measurementStream(uint8_t samples);

// The protocol's buffer of MEAS_BUFF_LEN entries as it is posted for the
// last time, once the end marker of that stream has arrived.
std::vector<MeasData> receivedSamples(uint8_t samples);

// Reports `wireBytes` a pass as bytes_per_second, and as "x_line": how many
// times faster than the line delivers those bytes one core handles them.
void countLine(benchmark::State& state, double wireBytes);

}  // namespace kestrion::bench
