// The frame codec: decoding the board's sample stream and line noise, and
// encoding sample frames.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "board_stream.h"
#include "line_rate.h"
#include "link/codec.h"
#include "link/serial_port.h"
#include "model/board_records.h"
#include "sim/frame_tap.h"

namespace kestrion::bench {
namespace {

class FrameCount final : public FrameSink {
 public:
  void frameReceived(uint8_t* buffer, uint8_t, uint8_t) override {
    benchmark::DoNotOptimize(buffer);
    ++frames;
  }
  int64_t frames = 0;
};

// Feeds `stream` to the decoder once a pass; a pass of the sample stream
// must deliver every one of its frames, or the figure would not mean much.
void decode(benchmark::State& state, const std::vector<uint8_t>& stream, int64_t framesPerPass) {
  TxStaging unused;
  Min min(unused);
  FrameCount sink;
  min.setSink(&sink);
  for (auto _ : state)
    for (uint8_t byte : stream) min.min_rx_byte(byte);
  if (framesPerPass >= 0 && sink.frames != framesPerPass * state.iterations())
    state.SkipWithError("the decoder dropped frames of the board's stream");
  state.counters["frames"] =
      benchmark::Counter(static_cast<double>(sink.frames), benchmark::Counter::kIsRate);
  countLine(state, static_cast<double>(stream.size()));
}

// A full 255-sample step response as the board sends it.
void BM_DecodeSampleStream(benchmark::State& state) {
  // 255 samples and the end marker.
  decode(state, measurementStream(255), 256);
}
BENCHMARK(BM_DecodeSampleStream);

// Random bytes: the decoder hunts for headers and drops what it finds.
void BM_DecodeNoise(benchmark::State& state) {
  std::mt19937 random(12);
  std::vector<uint8_t> noise(4096);
  for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
  decode(state, noise, -1);
}
BENCHMARK(BM_DecodeNoise);

// Full sample frames (5 payload bytes) into a port that only counts bytes.
void BM_EncodeSampleFrame(benchmark::State& state) {
  int64_t written = 0;
  sim::FrameTap port([&written](const uint8_t*, size_t n) { written += static_cast<int64_t>(n); });
  TxStaging staging(&port);
  Min min(staging);
  const uint8_t payload[5] = {0x7F, 0xF8, 0x12, 0x35, 0x50};
  uint8_t id = 0;
  for (auto _ : state) min.min_tx_frame(id++, payload, CMD_MEASURE_HT | 5);
  state.SetItemsProcessed(state.iterations());
  countLine(state, static_cast<double>(written) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_EncodeSampleFrame);

}  // namespace
}  // namespace kestrion::bench
