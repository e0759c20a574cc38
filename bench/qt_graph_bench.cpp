// One live-graph update at 255 samples through the Qt program's canvas:
// rebuild the store from the posted buffer, scale it to pixels, and paint the
// plot with QPainter into an image of the window's size, as the window paints
// its backing store: the paint clipped to the plot's rectangle, which is what
// a sample buffer repaints. And the paints of a whole measurement arriving,
// buffer by buffer, each painting the bands it changed as the window does,
// with Overlay runs off and on (seven earlier runs, kept as an image, and
// drawn in every paint).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <vector>

#include "board_stream.h"
#include "line_rate.h"
#include "measurement_scene.h"
#include "model/measurement_store.h"
#include "plot/graph.h"
#include "qt/overlay_image.h"
#include "qt/qt_canvas.h"
#include "ui/layout.h"

namespace kestrion::bench {
namespace {

void BM_QtGraphUpdate255(benchmark::State& state) {
  const std::vector<MeasData> buffer = receivedSamples(255);
  MeasurementStore store;
  Graph graph;
  graph.GraphOnCreate();
  QImage window(kWindowWidth, kWindowHeight, QImage::Format_RGB32);
  window.fill(Qt::lightGray);
  const Rect& plot = graph.rcBckgnd;
  const QRect plotRect(plot.left, plot.top, plot.right - plot.left, plot.bottom - plot.top);
  for (auto _ : state) {
    store.UiStoMeasData(buffer.data());
    graph.LoadData(store.fltMeasData, store.numMeasPoints);
    QPainter painter(&window);
    painter.setClipRect(plotRect);
    QPainterCanvas canvas(painter);
    graph.GraphOnPaint(canvas);
  }
  if (graph.points != 255) state.SkipWithError("the store did not hold 255 samples");
  countLine(state, static_cast<double>(measurementStream(255).size()) / 255.0);
}
BENCHMARK(BM_QtGraphUpdate255)->Unit(benchmark::kMicrosecond);

// One iteration is one measurement's 64 buffers and their paints; the
// argument: 0 Overlay runs off, 1 on, 2 on without the image.
void BM_QtMeasurementPaints(benchmark::State& state) {
  const bench::MeasurementScene scene = bench::measurementScene();
  MeasurementStore store;
  Graph graph;
  graph.GraphOnCreate();
  if (state.range(0) != 0) {
    graph.layers.overlay = true;
    graph.layers.runs = scene.earlierRuns;
  }
  OverlayImage overlay;
  QImage window(kWindowWidth, kWindowHeight, QImage::Format_RGB32);
  window.fill(Qt::lightGray);
  const auto paint = [&](const Rect* changed, int count) {
    QRegion region;
    for (int i = 0; i < count; ++i)
      region += QRect(changed[i].left, changed[i].top, changed[i].right - changed[i].left,
                      changed[i].bottom - changed[i].top);
    QPainter painter(&window);
    painter.setClipRegion(region);
    QPainterCanvas canvas(painter, &region, state.range(0) == 1 ? &overlay : nullptr);
    graph.GraphOnPaint(canvas);
  };
  for (auto _ : state) bench::paintMeasurement(scene, store, graph, paint);
  if (graph.points != 255) state.SkipWithError("the store did not hold 255 samples");
}
BENCHMARK(BM_QtMeasurementPaints)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrion::bench

// Fonts for the legend need a QGuiApplication; the offscreen platform needs
// no display.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
