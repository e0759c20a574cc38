// The tuner's CPU: the robustness figures of one set, and the whole search
// on the emulated board's plant from its default set, as tune runs it after
// the identification.
#include <benchmark/benchmark.h>

#include "model/loop_response.h"
#include "model/settings.h"
#include "sim/board.h"
#include "tune/model_search.h"

namespace kestrion::bench {
namespace {

const LagModel kBoardPlant{1.0, 0.5, 0.1, 0.0};

regSettings_float boardDefault() {
  const regSettings_frac frac = sim::Board::defaultSettings();
  regSettings_float s = {};
  Settings_frac2float2(&s, &frac);
  return s;
}

void BM_LoopRobustness(benchmark::State& state) {
  const regSettings_float set = boardDefault();
  for (auto _ : state) benchmark::DoNotOptimize(loopRobustness(kBoardPlant, set));
}
BENCHMARK(BM_LoopRobustness)->Unit(benchmark::kMicrosecond);

void BM_SearchOnModel(benchmark::State& state) {
  const regSettings_float current = boardDefault();
  Candidate c;
  for (auto _ : state) {
    c = searchOnModel(kBoardPlant, current, SearchLimits{});
    benchmark::DoNotOptimize(c);
  }
  if (!c.found) state.SkipWithError("no set found on the board's plant");
  state.counters["predictions"] = c.predictions;
}
BENCHMARK(BM_SearchOnModel)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrion::bench
