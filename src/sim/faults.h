// Misbehaviour of the emulated board on demand, for tests and demos.
//
// Frames are counted from 1, from the moment the fault is set: every frame
// the board puts on the line counts, acknowledgements are also counted on
// their own. Faults marked "persistent" last until the fault is changed.
//
// Contract: plain data, and name lookups without state: an unknown name
// leaves the fault unchanged and returns false.
#pragma once

#include <cstdint>

namespace kestrion::sim {

enum class Fault : uint8_t {
  None,
  Silent,           // persistent: nothing at all goes out
  DropFrame,        // frame `nth` is not sent
  CorruptFrame,     // frame `nth` goes out with one checksum bit flipped
  Noise,            // persistent: `noiseBytes` stray bytes before every frame
  StrayWhileIdle,   // persistent: a stray settings data frame every `strayPeriodMs` while idle
  AckWrongId,       // acknowledgement `nth` carries the frame's id + 1
  AckWrongCommand,  // acknowledgement `nth` names CMD_MEASURE_HT, which nothing uses
  NoEndMarker,      // persistent: measurements end without their end marker
  CutStream,        // persistent: after `nth` samples the stream stops in the middle of a frame
};

struct BoardOptions {
  Fault fault = Fault::None;
  unsigned nth = 1;
  unsigned noiseBytes = 3;
  unsigned strayPeriodMs = 500;  // 0 counts as 1
  uint32_t seed = 1;             // of the noise bytes
};

// The name of a fault as typed on a command line ("none", "silent", "drop",
// "corrupt", "noise", "stray", "ack-id", "ack-cmd", "no-end", "cut"), and back.
const char* faultName(Fault fault);
bool faultByName(const char* name, Fault* fault);

}  // namespace kestrion::sim
