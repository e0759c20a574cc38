// The step-response analysis of a full buffer of 256 samples, as the window
// runs it with every sample buffer: from the store's records to the figures.
#include <benchmark/benchmark.h>

#include <vector>

#include "board_stream.h"
#include "line_rate.h"
#include "model/measurement_store.h"
#include "model/step_analysis.h"

namespace kestrion::bench {
namespace {

void BM_StepAnalysis256(benchmark::State& state) {
  MeasurementStore store;
  store.UiStoMeasData(receivedSamples(0).data());
  for (auto _ : state) {
    const StepMetrics m =
        analyseStep(stepSamplesOf(store.fltMeasData, store.numMeasPoints), 256, 1.0 / 32);
    benchmark::DoNotOptimize(m.riseTime);
  }
  if (store.numMeasPoints != 256) state.SkipWithError("the store did not hold 256 samples");
  // The analysis is due with every buffer, at most once a sample.
  countLine(state, static_cast<double>(measurementStream(0).size()) / 256.0);
}
BENCHMARK(BM_StepAnalysis256)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrion::bench
