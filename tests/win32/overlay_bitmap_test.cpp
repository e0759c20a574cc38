// The earlier runs kept as a bitmap on GDI: a paint through it gives the
// pixels of drawing them line by line, in all of the plot and in bands, and
// the bitmap is made again only when what it shows changes.
#include "win32/overlay_bitmap.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/overlay_scene.h"
#include "memory_bitmap.h"
#include "win32/gdi_canvas.h"

namespace kestrion {
namespace {

using test::MemoryBitmap;

constexpr SIZE kClient{1366, 768};

void load(Graph& graph, int count) {
  const std::vector<floatMeasData> store = test::stepStore(count);
  graph.LoadData(store.data(), static_cast<unsigned>(count));
}

// Three runs of 200 samples, labelled, and a dashed prediction.
void addLayers(Graph& graph) {
  graph.layers.overlay = true;
  test::addEarlierRuns(graph, 3);
  graph.layers.predicted = true;
  for (int k = 0; k < 200; ++k) graph.layers.prediction.push_back({static_cast<float>(k), 5, 4, 0});
}

// The plot of a measurement of `samples` under the layers.
struct Plot {
  explicit Plot(int samples) {
    graph.GraphOnCreate();
    addLayers(graph);
    load(graph, samples);
  }
  Graph graph;
};

// Where the two bitmaps differ, as "x,y" of the first one; empty if nowhere.
std::string firstDifference(const MemoryBitmap& a, const MemoryBitmap& b) {
  GdiFlush();
  for (int y = 0; y < kClient.cy; ++y)
    for (int x = 0; x < kClient.cx; ++x)
      if (!(a.at(x, y) == b.at(x, y))) return std::to_string(x) + "," + std::to_string(y);
  return {};
}

// A paint of the plot, through the overlay bitmap when given, clipped to
// `clip` when given.
void paint(MemoryBitmap& into, Graph& graph, PenCache& pens, OverlayBitmap* overlay,
           HRGN clip = nullptr) {
  SelectClipRgn(into.dc(), clip);
  {
    GdiCanvas canvas(into.dc(), pens, overlay, kClient);
    graph.GraphOnPaint(canvas);
  }
  SelectClipRgn(into.dc(), nullptr);
}

TEST(OverlayBitmap, GivesThePixelsOfDrawingTheLayer) {
  Plot plot(120);
  Graph& graph = plot.graph;
  PenCache pens;
  OverlayBitmap overlay;
  MemoryBitmap direct(kClient.cx, kClient.cy), copied(kClient.cx, kClient.cy);
  ASSERT_TRUE(direct.valid() && copied.valid());
  paint(direct, graph, pens, nullptr);
  paint(copied, graph, pens, &overlay);
  EXPECT_EQ(overlay.made(), 0) << "the first paint of a key draws the layer itself";
  EXPECT_EQ(firstDifference(direct, copied), "");
  // The second paint of the key copies the bitmap.
  MemoryBitmap again(kClient.cx, kClient.cy);
  paint(again, graph, pens, &overlay);
  EXPECT_EQ(overlay.made(), 1);
  EXPECT_EQ(firstDifference(direct, again), "");
}

TEST(OverlayBitmap, BandsOfAPaintGetTheirPixels) {
  Plot plot(60);
  Graph& graph = plot.graph;
  PenCache pens;
  OverlayBitmap overlay;
  MemoryBitmap scratch(kClient.cx, kClient.cy);
  paint(scratch, graph, pens, &overlay);  // the key seen once
  // Bands cutting through lines and labels, over an old paint of fewer samples.
  HRGN bands = CreateRectRgn(0, 0, 0, 0);
  for (int x = 280; x < 1306; x += 64) {
    HRGN band = CreateRectRgn(x, 150 + (x % 7) * 20, x + 40, 420);
    CombineRgn(bands, bands, band, RGN_OR);
    DeleteObject(band);
  }
  MemoryBitmap direct(kClient.cx, kClient.cy), copied(kClient.cx, kClient.cy);
  Plot before(30);
  paint(direct, before.graph, pens, nullptr);
  paint(copied, before.graph, pens, nullptr);
  paint(direct, graph, pens, nullptr, bands);
  paint(copied, graph, pens, &overlay, bands);
  DeleteObject(bands);
  EXPECT_EQ(overlay.made(), 1);
  EXPECT_EQ(firstDifference(direct, copied), "");
}

TEST(OverlayBitmap, IsMadeAgainOnlyWhenWhatItShowsChanges) {
  Plot plot(100);
  Graph& graph = plot.graph;
  PenCache pens;
  OverlayBitmap overlay;
  MemoryBitmap bitmap(kClient.cx, kClient.cy);
  for (int i = 0; i < 3; ++i) paint(bitmap, graph, pens, &overlay);
  EXPECT_EQ(overlay.made(), 1);
  load(graph, 150);  // within the runs' axis: they stay where they are
  paint(bitmap, graph, pens, &overlay);
  EXPECT_EQ(overlay.made(), 1);
  load(graph, 220);  // longer than the runs: the axis moves
  paint(bitmap, graph, pens, &overlay);
  EXPECT_EQ(overlay.made(), 1) << "one paint of a key: drawn directly";
  paint(bitmap, graph, pens, &overlay);
  EXPECT_EQ(overlay.made(), 2);
  graph.layers.runs[1].visible = false;  // the history
  paint(bitmap, graph, pens, &overlay);
  paint(bitmap, graph, pens, &overlay);
  EXPECT_EQ(overlay.made(), 3);
  MemoryBitmap direct(kClient.cx, kClient.cy);
  paint(direct, graph, pens, nullptr);
  EXPECT_EQ(firstDifference(direct, bitmap), "");
}

}  // namespace
}  // namespace kestrion
