// Overlay runs without redrawing them at every paint: the earlier runs kept
// as an image give the pixels of drawing them line by line, the image is made
// again only when what it shows changes, and in the window the sample
// buffers repaint bands of the plot, not all of it, with the pixels of a
// whole repaint.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <vector>

#include "common/overlay_scene.h"
#include "model/run_history.h"
#include "plot/graph.h"
#include "qt/main_window.h"
#include "qt/overlay_image.h"
#include "qt/qt_canvas.h"
#include "qt/sample_buffer.h"
#include "ui/step_panel_layout.h"

namespace kestrion {
namespace {

constexpr QSize kClient(1366, 768);

using test::addEarlierRuns;
using test::stepStore;

QImage painted(Graph& graph, OverlayImage* overlay) {
  QImage image(kClient, QImage::Format_RGB32);
  image.fill(QColor(255, 0, 255));
  QPainter painter(&image);
  QPainterCanvas canvas(painter, nullptr, overlay);
  graph.GraphOnPaint(canvas);
  return image;
}

TEST(OverlayImage, GivesThePixelsOfDrawingTheRunsLineByLine) {
  const std::vector<floatMeasData> store = stepStore(150);
  Graph graph;
  graph.GraphOnCreate();
  graph.LoadData(store.data(), 150);
  graph.layers.overlay = true;
  addEarlierRuns(graph, 4);
  graph.layers.predicted = true;  // dashed, and labelled
  for (int k = 0; k < 150; ++k)
    graph.layers.prediction.push_back({static_cast<float>(k), 5, 4.5f, 0});
  OverlayImage overlay;
  const QImage direct = painted(graph, nullptr);
  EXPECT_EQ(painted(graph, &overlay), direct) << "the first paint of a key, drawn directly";
  EXPECT_EQ(overlay.made(), 0);
  EXPECT_EQ(painted(graph, &overlay), direct) << "the image made";
  EXPECT_EQ(painted(graph, &overlay), direct) << "the image kept";
  EXPECT_EQ(overlay.made(), 1);
  graph.layers.runs[1].visible = false;
  const QImage hidden = painted(graph, nullptr);
  EXPECT_EQ(painted(graph, &overlay), hidden);
  EXPECT_EQ(painted(graph, &overlay), hidden) << "a hidden run is gone from the image";
  EXPECT_EQ(overlay.made(), 2);
}

// A paint of bands draws the image there alone; the next paint elsewhere
// draws that part; together they give the whole layer's pixels.
TEST(OverlayImage, PaintsOfPartsGiveThePixelsOfTheWhole) {
  const std::vector<floatMeasData> store = stepStore(150);
  Graph graph;
  graph.GraphOnCreate();
  graph.LoadData(store.data(), 150);
  graph.layers.overlay = true;
  addEarlierRuns(graph, 3);
  const QImage direct = painted(graph, nullptr);
  OverlayImage overlay;
  QImage parts(kClient, QImage::Format_RGB32);
  parts.fill(QColor(255, 0, 255));
  const QRegion left(280, 80, 400, 528);
  for (const QRegion& part : {left, left, QRegion(680, 80, 626, 528) + QRegion(0, 0, 1366, 80)}) {
    QPainter painter(&parts);
    painter.setClipRegion(part);
    QPainterCanvas canvas(painter, &part, &overlay);
    graph.GraphOnPaint(canvas);
  }
  EXPECT_EQ(overlay.made(), 2);
  EXPECT_EQ(parts.copy(280, 80, 1026, 528), direct.copy(280, 80, 1026, 528));
  // A third paint over both parts draws nothing new.
  QPainter painter(&parts);
  const QRegion all(280, 80, 1026, 528);
  QPainterCanvas canvas(painter, &all, &overlay);
  graph.GraphOnPaint(canvas);
  EXPECT_EQ(overlay.made(), 2);
}

TEST(OverlayImage, IsMadeAgainOnlyWhenWhatItShowsChanges) {
  std::vector<floatMeasData> store = stepStore(100);
  Graph graph;
  graph.GraphOnCreate();
  graph.LoadData(store.data(), 100);
  graph.layers.overlay = true;
  addEarlierRuns(graph, 2);
  OverlayImage overlay;
  painted(graph, &overlay);
  painted(graph, &overlay);
  graph.layers.cursor = true;  // a cursor or the scale leaves the runs as they are
  graph.layers.cursorX = 500;
  graph.layers.scale = true;
  painted(graph, &overlay);
  EXPECT_EQ(overlay.made(), 1);
  store = stepStore(120);  // within the runs' axis: the runs stay where they are
  graph.LoadData(store.data(), 120);
  EXPECT_EQ(painted(graph, &overlay), painted(graph, nullptr));
  EXPECT_EQ(overlay.made(), 1);
  store = stepStore(220);  // longer than the runs: the axis moves
  graph.LoadData(store.data(), 220);
  EXPECT_EQ(painted(graph, &overlay), painted(graph, nullptr));
  EXPECT_EQ(overlay.made(), 1) << "one paint of a key: drawn directly";
  EXPECT_EQ(painted(graph, &overlay), painted(graph, nullptr));
  EXPECT_EQ(overlay.made(), 2);
  addEarlierRuns(graph, 1);  // the history
  painted(graph, &overlay);
  painted(graph, &overlay);
  EXPECT_EQ(overlay.made(), 3);
  graph.layers.overlay = false;  // the switch: nothing drawn, nothing made
  EXPECT_EQ(painted(graph, &overlay), painted(graph, nullptr));
  EXPECT_EQ(overlay.made(), 3);
  graph.layers.overlay = true;
  QImage small(QSize(1300, 700), QImage::Format_RGB32);  // the window's size
  QPainter painter(&small);
  QPainterCanvas canvas(painter, nullptr, &overlay);
  graph.GraphOnPaint(canvas);
  EXPECT_EQ(overlay.made(), 4);
}

// While a measurement longer than the runs comes, each buffer moves them
// and their labels: the labels are copied from images made once, and a
// paint of a part that cuts through a label gives its pixels there.
TEST(OverlayImage, LabelsAreMadeOnceAndCutAsTheirText) {
  Graph graph;
  graph.GraphOnCreate();
  graph.layers.overlay = true;
  addEarlierRuns(graph, 3);
  graph.layers.predicted = true;
  for (int k = 0; k < 200; ++k) graph.layers.prediction.push_back({static_cast<float>(k), 5, 4, 0});
  OverlayImage overlay;
  int madeBefore = 0;
  for (int count : {210, 211, 212}) {
    const std::vector<floatMeasData> store = stepStore(count);
    graph.LoadData(store.data(), static_cast<unsigned>(count));
    EXPECT_EQ(painted(graph, &overlay), painted(graph, nullptr)) << count << " samples";
    if (count == 210) madeBefore = overlay.labels().made();
  }
  EXPECT_EQ(madeBefore, 4) << "three runs and the prediction";
  EXPECT_EQ(overlay.labels().made(), 4) << "the same labels, moved";

  // Parts whose edges run through every label, as bands do.
  for (int shift : {0, 3, 7}) {
    QRegion part;
    for (int x = 280 + shift; x < 1306; x += 13) part += QRect(x, 80, 6, 528);
    part += QRect(280, 80 + shift, 1026, 5);
    QImage cut(kClient, QImage::Format_RGB32);
    cut.fill(QColor(255, 0, 255));
    QImage whole = cut;
    for (auto [image, overlayOrNot] :
         {std::pair{&cut, &overlay}, std::pair<QImage*, OverlayImage*>{&whole, nullptr}}) {
      QPainter painter(image);
      painter.setClipRegion(part);
      QPainterCanvas canvas(painter, &part, overlayOrNot);
      graph.GraphOnPaint(canvas);
    }
    EXPECT_EQ(cut, whole) << "shift " << shift;
  }
}

// Counts the paints of the plot and the area they cover.
class PlotPaints final : public QObject {
 public:
  explicit PlotPaints(const Rect& plot)
      : plot_(plot.left, plot.top, plot.right - plot.left, plot.bottom - plot.top) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      const QRegion region = static_cast<QPaintEvent*>(event)->region() & plot_;
      if (!region.isEmpty()) ++count;
      for (const QRect& r : region) area += static_cast<long>(r.width()) * r.height();
    }
    return false;
  }
  int count = 0;
  long area = 0;

 private:
  QRect plot_;
};

TEST(OverlayInTheWindow, BuffersRepaintBandsWithThePixelsOfAWholeRepaint) {
  MainWindow window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Three earlier runs in the overlay, and a port open for the buffers.
  StepPanel& panel = window.logic().panel();
  for (int run = 0; run < 3; ++run) {
    std::vector<StepSample> samples;
    for (unsigned k = 0; k < 200; ++k)
      samples.push_back({k, 5, (run + 1) * (1 - std::exp(-static_cast<double>(k) / 25)), 1});
    panel.runs().add(samples, 200, std::nullopt, 0);
  }
  QTest::mouseClick(window.controls().control(ID_OVERLAY_RUNS), Qt::LeftButton);
  ASSERT_TRUE(window.logic().graph.layers.overlay);
  window.logic().onPosted(Message{MSG_PORT_OPENED, 0, 0});
  window.logic().onPosted(test::sampleBuffer(10));
  QTest::qWait(300);
  const Rect& plot = window.logic().graph.rcBckgnd;
  PlotPaints paints(plot);
  window.clientArea().installEventFilter(&paints);
  for (int count : {40, 80, 120}) {
    window.logic().onPosted(test::sampleBuffer(count));
    QTest::qWait(150);
  }
  QTest::qWait(300);  // what waited for the tick
  ASSERT_GE(paints.count, 1);
  const long whole = static_cast<long>(plot.right - plot.left) * (plot.bottom - plot.top);
  EXPECT_LT(paints.area, whole * paints.count / 2) << "bands, not all of the plot";

  const QImage afterBuffers = window.screen()->grabWindow(window.winId()).toImage();
  window.clientArea().repaint();
  const QImage full = window.screen()->grabWindow(window.winId()).toImage();
  ASSERT_FALSE(full.isNull());
  EXPECT_EQ(afterBuffers, full);
}

}  // namespace
}  // namespace kestrion
