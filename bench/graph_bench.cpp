// One live-graph update at 255 samples, as the window does it for every full
// sample that arrives: rebuild the store from the posted buffer, scale it to
// pixels, paint.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "board_stream.h"
#include "line_rate.h"
#include "model/board_records.h"
#include "model/measurement_store.h"
#include "plot/graph.h"

namespace kestrion::bench {
namespace {

// Keeps every drawing call, as a paint on screen would have to carry it out.
class RecordingCanvas final : public Canvas {
 public:
  struct Call {
    char kind;
    int x, y;
    Rgb colour;
    const char* text;
  };

  RecordingCanvas() { calls.reserve(4096); }

  void Rectangle(const Rect& r) override { calls.push_back({'R', r.left, r.top, {}, nullptr}); }
  void SelectPen(const Pen& pen) override { calls.push_back({'P', 0, 0, pen.colour, nullptr}); }
  void MoveToEx(int x, int y) override { calls.push_back({'M', x, y, {}, nullptr}); }
  void LineTo(int x, int y) override { calls.push_back({'L', x, y, {}, nullptr}); }
  void SetTextColor(Rgb colour) override { calls.push_back({'C', 0, 0, colour, nullptr}); }
  void DrawText(const char* text, const Rect& r) override {
    calls.push_back({'T', r.left, r.top, {}, text});
  }

  std::vector<Call> calls;
};

// One update per iteration, as a new sample buffer makes it: the store
// rebuilt, the points computed, the plot painted into a recording canvas.
void timeUpdates(benchmark::State& state, const std::vector<MeasData>& buffer,
                 MeasurementStore& store, Graph& graph) {
  RecordingCanvas canvas;
  for (auto _ : state) {
    canvas.calls.clear();
    store.UiStoMeasData(buffer.data());
    graph.LoadData(store.fltMeasData, store.numMeasPoints);
    graph.GraphOnPaint(canvas);
    benchmark::DoNotOptimize(canvas.calls.data());
  }
  if (graph.points != 255) state.SkipWithError("the store did not hold 255 samples");
  state.counters["lines"] = static_cast<double>(canvas.calls.size());
}

void BM_GraphUpdate255(benchmark::State& state) {
  const std::vector<MeasData> buffer = receivedSamples(255);
  MeasurementStore store;
  Graph graph;
  graph.GraphOnCreate();
  timeUpdates(state, buffer, store, graph);
  // An update is due with every sample: the time a sample takes on the line
  // is what the update has to stay within.
  countLine(state, static_cast<double>(measurementStream(255).size()) / 255.0);
}
BENCHMARK(BM_GraphUpdate255)->Unit(benchmark::kMicrosecond);

// The same update with every layer on: seven earlier runs of 255 samples
// beneath, the scale, a prediction and the cursor, as the window paints it
// with "Overlay runs" and "Scale" checked.
void BM_GraphUpdate255AllLayers(benchmark::State& state) {
  const std::vector<MeasData> buffer = receivedSamples(255);
  MeasurementStore store;
  store.UiStoMeasData(buffer.data());
  Graph graph;
  graph.GraphOnCreate();
  graph.layers.overlay = graph.layers.scale = graph.layers.predicted = graph.layers.cursor = true;
  graph.layers.samplePeriodSeconds = 1.0 / 32;
  graph.layers.cursorX = 700;
  for (int run = 1; run <= 7; ++run) {
    OverlaySeries series;
    series.number = run;
    for (unsigned i = 0; i < store.numMeasPoints; ++i) {
      const floatMeasData& r = store.fltMeasData[i];
      series.samples.push_back({r.iTime, r.iW, r.iAdcVal * (0.8f + 0.05f * run), r.iDacVal});
    }
    graph.layers.runs.push_back(series);
  }
  graph.layers.prediction = graph.layers.runs.back().samples;
  timeUpdates(state, buffer, store, graph);
  countLine(state, static_cast<double>(measurementStream(255).size()) / 255.0);
}
BENCHMARK(BM_GraphUpdate255AllLayers)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrion::bench
