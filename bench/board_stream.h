// Fixtures for the benchmarks, made offline by the emulated board: the bytes
// it puts on the line for one step response, and the sample buffer the host's
// protocol fills from them.
//
// Contract: each fixture runs its own board and protocol, with no state kept
// between calls; make them before the timed loop, one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "link/protocol.h"

namespace kestrion::bench {

// The board's answer to a request for `samples` samples (0 asks for 256):
// every sample frame and the end marker, as they go on the line.
std::vector<uint8_t> measurementStream(uint8_t samples);

// The protocol's buffer of MEAS_BUFF_LEN entries as it is posted for the
// last time, once the end marker of that stream has arrived.
std::vector<MeasData> receivedSamples(uint8_t samples);

}  // namespace kestrion::bench
