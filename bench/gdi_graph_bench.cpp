// gdi_graph_bench: one live-graph update at 255 samples through the Win32
// program's GDI canvas: rebuild the store from the posted buffer, scale it
// to pixels, and paint the plot into a memory device context holding a
// bitmap of the window's size, clipped to the plot's rectangle as a sample
// buffer's repaint is. Windows builds have no Google Benchmark, so this times
// itself: the median of 5 runs of 200 updates, by the performance counter.
// Then the paints of a whole measurement arriving, buffer by buffer, each
// painting the bands it changed as the window does, with Overlay runs off
// and on (seven earlier runs, kept as a bitmap, and drawn in every paint):
// the median of 5 runs of 10 measurements each.
// Prints key=value lines; exits 1 if the device context cannot be made.
//
// usage: gdi_graph_bench.exe   (under Wine on Linux: Wine's GDI is measured)
#include <algorithm>
#include <cstdio>
#include <vector>

#include "board_stream.h"
#include "measurement_scene.h"
#include "model/measurement_store.h"
#include "plot/graph.h"
#include "ui/layout.h"
#include "win32/gdi_canvas.h"
#include "win32/overlay_bitmap.h"
#include "win32/win_api.h"

using namespace kestrion;

namespace {

constexpr int kRuns = 5;
constexpr int kUpdatesPerRun = 200;
constexpr int kMeasurementsPerRun = 10;

double seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Milliseconds of one measurement's paints, the median of kRuns.
double measurementPaints(const bench::MeasurementScene& scene, HDC memory, PenCache& pens,
                         bool overlaid, bool kept) {
  MeasurementStore store;
  Graph graph;
  graph.GraphOnCreate();
  if (overlaid) {
    graph.layers.overlay = true;
    graph.layers.runs = scene.earlierRuns;
  }
  OverlayBitmap overlay;
  const auto paint = [&](const Rect* changed, int count) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (int i = 0; i < count; ++i) {
      HRGN band =
          CreateRectRgn(changed[i].left, changed[i].top, changed[i].right, changed[i].bottom);
      CombineRgn(region, region, band, RGN_OR);
      DeleteObject(band);
    }
    SelectClipRgn(memory, region);
    DeleteObject(region);
    GdiCanvas canvas(memory, pens, kept ? &overlay : nullptr, SIZE{kWindowWidth, kWindowHeight});
    graph.GraphOnPaint(canvas);
  };
  std::vector<double> runs;
  for (int run = 0; run < kRuns; ++run) {
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    for (int i = 0; i < kMeasurementsPerRun; ++i)
      bench::paintMeasurement(scene, store, graph, paint);
    GdiFlush();
    QueryPerformanceCounter(&end);
    runs.push_back(seconds(start, end) / kMeasurementsPerRun);
  }
  SelectClipRgn(memory, nullptr);
  std::sort(runs.begin(), runs.end());
  return runs[kRuns / 2] * 1e3;
}

}  // namespace

int main() {
  const std::vector<MeasData> buffer = bench::receivedSamples(255);
  MeasurementStore store;
  Graph graph;
  graph.GraphOnCreate();
  PenCache pens;

  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kWindowWidth, kWindowHeight);
  ReleaseDC(nullptr, screen);
  if (memory == nullptr || bitmap == nullptr) {
    std::fprintf(stderr, "gdi_graph_bench: no memory device context\n");
    return 1;
  }
  HGDIOBJ original = SelectObject(memory, bitmap);
  const Rect& plot = graph.rcBckgnd;
  HRGN clip = CreateRectRgn(plot.left, plot.top, plot.right, plot.bottom);
  SelectClipRgn(memory, clip);

  std::vector<double> runs;
  for (int run = 0; run < kRuns; ++run) {
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    for (int i = 0; i < kUpdatesPerRun; ++i) {
      store.UiStoMeasData(buffer.data());
      graph.LoadData(store.fltMeasData, store.numMeasPoints);
      GdiCanvas canvas(memory, pens);
      graph.GraphOnPaint(canvas);
    }
    GdiFlush();
    QueryPerformanceCounter(&end);
    runs.push_back(seconds(start, end) / kUpdatesPerRun);
  }
  SelectClipRgn(memory, nullptr);
  const bench::MeasurementScene scene = bench::measurementScene();
  const double plain = measurementPaints(scene, memory, pens, false, true);
  const double overlaid = measurementPaints(scene, memory, pens, true, true);
  const double drawn = measurementPaints(scene, memory, pens, true, false);
  SelectObject(memory, original);
  DeleteObject(clip);
  DeleteObject(bitmap);
  DeleteDC(memory);
  if (graph.points != 255) {
    std::fprintf(stderr, "gdi_graph_bench: the store did not hold 255 samples\n");
    return 1;
  }
  std::sort(runs.begin(), runs.end());
  std::printf("samples=255\nupdate_us=%.1f\n", runs[kRuns / 2] * 1e6);
  std::printf(
      "measurement_ms=%.2f\nmeasurement_overlay_ms=%.2f\nmeasurement_overlay_drawn_ms=%.2f\n",
      plain, overlaid, drawn);
  return 0;
}
