// Preparing a settings write: limiting and quantising one parameter set and
// packing it into the two frames' worth of image.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "board_stream.h"
#include "line_rate.h"
#include "link/codec.h"
#include "link/serial_port.h"
#include "model/board_records.h"
#include "model/settings.h"
#include "model/settings_image.h"
#include "sim/frame_tap.h"

namespace kestrion::bench {
namespace {

// A PSD set as a user types it; K is above what the board carries, so the
// limiting path runs too.
constexpr regSettings_float kTyped = {REGUL_PSD, 5.0f, 0.03125f, 80.0f, 2.0f, 0.5f,
                                      10.0f,     1.0f, 2.0f,     0.0f,  0.5f};

// The bytes the two settings frames take on the line.
double wireBytesOfWrite(const packet* packets) {
  double written = 0;
  sim::FrameTap port([&written](const uint8_t*, size_t n) { written += static_cast<double>(n); });
  TxStaging staging(&port);
  Min min(staging);
  for (int i = 0; i < 2; ++i)
    min.min_tx_frame(static_cast<uint8_t>(i), packets[i].iData, packets[i].iControl);
  return written;
}

void BM_SettingsConvertAndPack(benchmark::State& state) {
  SettingsImage image;
  packet packets[2] = {};
  for (auto _ : state) {
    regSettings_float typed = kTyped;
    regSettings_frac frac{};
    Settings_float2frac(&frac, &typed);
    image.regCreatRegSetBuff(packets, &frac);
    benchmark::DoNotOptimize(packets);
    benchmark::DoNotOptimize(typed);
  }
  state.SetItemsProcessed(state.iterations());
  countLine(state, wireBytesOfWrite(packets));
}
BENCHMARK(BM_SettingsConvertAndPack);

}  // namespace
}  // namespace kestrion::bench
