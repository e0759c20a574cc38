// What the fuzz targets share: a check that aborts with a message (so
// libFuzzer records the input), and a strict reading of one encoded frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/fakes.h"
#include "link/codec.h"

namespace kestrion::fuzz {

#define FUZZ_CHECK(cond)                                                                \
  do {                                                                                  \
    if (!(cond)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                     \
    }                                                                                   \
  } while (0)

// Counts the bytes a target is fed and prints the total when the process
// ends, for the figures of a run.
class InputBytes {
 public:
  ~InputBytes() { std::fprintf(stderr, "stat::bytes_fuzzed: %llu\n", total_); }
  void add(std::size_t n) { total_ += n; }

 private:
  unsigned long long total_ = 0;
};
inline void countInput(std::size_t n) {
  static InputBytes bytes;
  bytes.add(n);
}

// The frame checksum written out once more from its definition, apart from
// the codec's: two 16-bit sums from 0xFF, no reduction between bytes, each
// folded once, and the halves ORed (not added) together.
inline uint16_t textbookChecksum(const uint8_t* bytes, std::size_t n) {
  unsigned s1 = 0xFF, s2 = 0xFF;
  for (std::size_t i = 0; i < n; ++i) {
    s1 = (s1 + bytes[i]) & 0xFFFF;
    s2 = (s2 + s1) & 0xFFFF;
  }
  s1 = (s1 & 0xFF) + (s1 >> 8);
  s2 = (s2 & 0xFF) + (s2 >> 8);
  return static_cast<uint16_t>(((s2 << 8) | s1) & 0xFFFF);
}

// Checks that `wire` is exactly one well-formed frame: header, stuffed body,
// end byte, a checksum that minChecksum and textbookChecksum agree with, and
// at most 32 bytes.
// Returns the frame as a fresh decoder delivers it.
inline test::Frame checkEncodedFrame(const test::Bytes& wire) {
  FUZZ_CHECK(wire.size() >= 8 && wire.size() <= 32);
  FUZZ_CHECK(wire[0] == MIN_HEADER_BYTE && wire[1] == MIN_HEADER_BYTE &&
             wire[2] == MIN_HEADER_BYTE);
  FUZZ_CHECK(wire.back() == MIN_END_BYTE);

  // Undo the stuffing: after two consecutive header bytes the sender must
  // have put a stuff byte.
  test::Bytes body;
  int run = 0;
  for (std::size_t i = 3; i + 1 < wire.size(); ++i) {
    if (run == 2) {
      FUZZ_CHECK(wire[i] == MIN_STUFF_BYTE);
      run = 0;
      continue;
    }
    body.push_back(wire[i]);
    run = wire[i] == MIN_HEADER_BYTE ? run + 1 : 0;
  }
  FUZZ_CHECK(run < 2);  // the end byte is never taken for a stuff byte
  FUZZ_CHECK(body.size() >= 4);
  const int payloadLength = body[1] & 0x0F;
  FUZZ_CHECK(body.size() == static_cast<std::size_t>(payloadLength) + 4);
  const int sum = (body[body.size() - 2] << 8) | body.back();
  FUZZ_CHECK(minChecksum(body.data(), payloadLength + 2) == sum);
  FUZZ_CHECK(textbookChecksum(body.data(), static_cast<std::size_t>(payloadLength) + 2) == sum);

  test::RecordingPort silent;
  TxStaging staging{&silent};
  Min decoder{staging};
  test::FrameLog log;
  decoder.setSink(&log);
  test::feed(decoder, wire);
  FUZZ_CHECK(log.frames.size() == 1);
  const test::Frame& frame = log.frames.front();
  FUZZ_CHECK(frame.id == body[0] && frame.control == body[1]);
  FUZZ_CHECK(frame.payload == test::Bytes(body.begin() + 2, body.end() - 2));
  return frame;
}

}  // namespace kestrion::fuzz
