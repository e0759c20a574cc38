// One drawing path: the plot's lines and frames, layers included, come out
// pixel for pixel the same on the screen's canvas (QPainter) and in a saved
// PNG (cairo). Text is left out: the two draw it with different fonts.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <string>
#include <vector>

#include "plot/graph.h"
#include "qt/qt_canvas.h"
#include "report/plot_image.h"

namespace kestrion {
namespace {

// Passes every call on but the text.
struct WithoutText : Canvas {
  explicit WithoutText(Canvas& to) : to(to) {}
  void Rectangle(const Rect& r) override { to.Rectangle(r); }
  void SelectPen(const Pen& p) override { to.SelectPen(p); }
  void MoveToEx(int x, int y) override { to.MoveToEx(x, y); }
  void LineTo(int x, int y) override { to.LineTo(x, y); }
  void SetTextColor(Rgb c) override { to.SetTextColor(c); }
  void DrawText(const char*, const Rect&) override {}
  Canvas& to;
};

TEST(SamePixels, ScreenAndSavedPngAgreeWithTheLayersOn) {
  // 255 samples of an overshooting step, two earlier runs, the scale and
  // the cursor: every kind of solid line the layers draw.
  std::vector<floatMeasData> store(255);
  for (int k = 0; k < 255; ++k) {
    const double t = k / 32.0;
    store[k] = floatMeasData{};
    store[k].iTime = static_cast<float>(k);
    store[k].iW = 5;
    store[k].iAdcVal = static_cast<float>(5 * (1 - std::exp(-3 * t) * std::cos(6 * t)));
    store[k].iDacVal = static_cast<float>(12 * std::exp(-2 * t) - 1);
  }
  Graph graph;
  graph.GraphOnCreate();
  graph.LoadData(store.data(), 255);
  graph.layers.overlay = graph.layers.scale = graph.layers.cursor = true;
  graph.layers.samplePeriodSeconds = 1.0 / 32;
  graph.layers.cursorX = 641;
  for (int run = 1; run <= 2; ++run) {
    OverlaySeries series;
    series.number = run;
    for (int k = 0; k < 300; ++k)  // longer than the current run: cut at the edge
      series.samples.push_back(
          {static_cast<float>(k), 5, run * 2.0f * (1 - std::exp(-k / 30.0f)), 0});
    graph.layers.runs.push_back(series);
  }

  QImage screen(1366, 768, QImage::Format_RGB32);
  screen.fill(QColor(255, 0, 255));
  {
    QPainter painter(&screen);
    QPainterCanvas qt(painter);
    WithoutText lines(qt);
    graph.GraphOnPaint(lines);
  }
  const std::string png = renderImage(ImageFormat::Png, graph.rcBckgnd, 1, [&](Canvas& cairo) {
    WithoutText lines(cairo);
    graph.GraphOnPaint(lines);
  });
  QImage saved;
  ASSERT_TRUE(saved.loadFromData(reinterpret_cast<const uchar*>(png.data()),
                                 static_cast<int>(png.size()), "PNG"));
  ASSERT_EQ(saved.size(), QSize(1026, 528));

  int differing = 0, coloured = 0;
  for (int y = 80; y < 608; ++y)
    for (int x = 280; x < 1306; ++x) {
      const QColor a = screen.pixelColor(x, y);
      const QColor b = saved.pixelColor(x - 280, y - 80);
      coloured += a != QColor(Qt::white) ? 1 : 0;
      if (a != b && ++differing <= 5)
        ADD_FAILURE() << "at " << x << "," << y << ": screen " << a.name().toStdString()
                      << ", saved " << b.name().toStdString();
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(coloured, 20000) << "grid, axes, traces and runs were drawn";
}

}  // namespace
}  // namespace kestrion
