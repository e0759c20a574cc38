// Identification of the plant from the emulated board's default step of
// 255 samples, as the Suggest button and the tuner run it once a run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "board_stream.h"
#include "model/identification.h"
#include "model/measurement_store.h"

namespace kestrion::bench {
namespace {

void BM_IdentifyDefaultStep255(benchmark::State& state) {
  MeasurementStore store;
  store.UiStoMeasData(receivedSamples(255).data());
  const std::vector<StepSample> x = stepSamplesOf(store.fltMeasData, store.numMeasPoints);
  Identification id;
  for (auto _ : state) {
    id = identifyPlant(x, 1.0 / 32);
    benchmark::DoNotOptimize(id);
  }
  // The board's plant has lags of 0.5 s and 0.1 s: a fit far from them
  // would time the wrong work.
  if (id.error != IdentifyError::None || std::fabs(id.model.tau1 - 0.5) > 0.025 ||
      std::fabs(id.model.tau2 - 0.1) > 0.005)
    state.SkipWithError("the fit missed the board's plant");
}
BENCHMARK(BM_IdentifyDefaultStep255)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrion::bench
