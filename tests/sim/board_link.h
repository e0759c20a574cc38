// An in-memory line between a host-side frame codec and the emulated board,
// and helpers to configure the board and read back its samples.
#pragma once

#include <cstdint>
#include <vector>

#include "common/fakes.h"
#include "link/codec.h"
#include "model/board_records.h"
#include "model/settings.h"
#include "model/settings_image.h"
#include "model/step_analysis.h"
#include "sim/board.h"
#include "sim/frame_tap.h"

namespace kestrion::sim::test {

using kestrion::test::Bytes;
using kestrion::test::Frame;

// What the host writes reaches the board at once; the board's answers reach
// the host's decoder only in pump(), so a handler never runs inside a write.
struct BoardLink {
  explicit BoardLink(const BoardOptions& options = {}) : board(options) {}

  // Hands the board's output to the host, and runs the board's own events
  // (samples, stray frames) until nothing is due within `limitUs` from now.
  void pump(uint64_t limitUs = 20'000'000) {
    const uint64_t end = board.nowUs() + limitUs;
    for (;;) {
      for (Bytes out = board.takeOutput(); !out.empty(); out = board.takeOutput()) {
        for (uint8_t b : out) host.min_rx_byte(b);
      }
      const uint64_t next = board.nextEventUs();
      if (next == NO_EVENT || next > end) break;
      board.advanceTo(next);
    }
  }

  Board board;
  FrameTap tap{[this](const uint8_t* frame, size_t n) { board.receive(frame, n); }};
  TxStaging staging{&tap};
  Min host{staging};
};

// Engineering values of the board's default set.
inline regSettings_float defaultFloat() {
  const regSettings_frac frac = Board::defaultSettings();
  regSettings_float s = {};
  Settings_frac2float2(&s, &frac);
  return s;
}

// Writes `s` to the board with the host's packing, as the host's write does.
inline void configure(BoardLink& link, regSettings_float s) {
  regSettings_frac frac = {};
  Settings_float2frac(&frac, &s);
  packet packets[2] = {};
  SettingsImage().regCreatRegSetBuff(packets, &frac);
  link.host.min_tx_frame(0, packets[0].iData, packets[0].iControl);
  link.host.min_tx_frame(1, packets[1].iData, packets[1].iControl);
  link.pump();
}

struct Sample {
  uint8_t id;
  bool full;
  uint16_t adc;
  uint16_t dac;  // the last full sample's for a short one
  int w;         // signed counts; likewise
};

// The samples among `frames`, up to the end marker (which `ended` reports).
inline std::vector<Sample> samplesOf(const std::vector<Frame>& frames, bool* ended = nullptr) {
  std::vector<Sample> out;
  uint16_t dac = 0;
  int w = 0;
  if (ended != nullptr) *ended = false;
  for (const Frame& f : frames) {
    const size_t n = f.control & 0x0F;
    if (n == 0 && f.id == 255) {
      if (ended != nullptr) *ended = true;
      break;
    }
    if (n != 5 && n != 2) continue;
    const Bytes& p = f.payload;
    const uint16_t adc = static_cast<uint16_t>(p[0] << 4 | p[1] >> 4);
    if (n == 5) {
      dac = static_cast<uint16_t>((p[1] & 0x0F) << 8 | p[2]);
      const int raw = p[3] << 4 | p[4] >> 4;
      w = raw >= 2048 ? raw - 4096 : raw;
    }
    out.push_back({f.id, n == 5, adc, dac, w});
  }
  return out;
}

inline double volts(uint16_t counts) {
  return (counts - 2047) / 170.0;
}

// Samples as the step analysis and the identification take them.
inline std::vector<StepSample> inVolts(const std::vector<Sample>& samples) {
  std::vector<StepSample> out;
  for (const Sample& s : samples) out.push_back({s.id, s.w / 170.0, volts(s.adc), volts(s.dac)});
  return out;
}

// Runs a measurement of `count` samples on the link and returns its samples.
inline std::vector<Sample> measure(BoardLink& link, uint8_t count, bool* ended = nullptr) {
  kestrion::test::FrameLog log;
  link.host.setSink(&log);
  link.host.min_tx_frame(0, &count, CMD_MEASURE_HT | 1);
  link.pump();
  link.host.setSink(nullptr);
  return samplesOf(log.frames, ended);
}

}  // namespace kestrion::sim::test
