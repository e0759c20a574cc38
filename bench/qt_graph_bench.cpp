// One live-graph update at 255 samples through the Qt program's canvas:
// rebuild the store from the posted buffer, scale it to pixels, and paint the
// plot with QPainter into an image of the window's size, as the window paints
// its backing store: the paint clipped to the plot's rectangle, which is what
// a sample buffer repaints.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <vector>

#include "board_stream.h"
#include "line_rate.h"
#include "model/measurement_store.h"
#include "plot/graph.h"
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
