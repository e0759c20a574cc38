// The plot's drawing calls on a QPainter: pixel rules of frames and lines,
// the legend's text, and the plot of a known store, checked pixel by pixel.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <functional>
#include <vector>

#include "common/pixel_curves.h"
#include "model/board_records.h"
#include "plot/graph.h"
#include "qt/qt_canvas.h"

namespace kestrion {
namespace {

// None of the pens or fills in these tests uses this colour, so a pixel that still has it was not
// drawn on.
const QColor kUnpainted(255, 0, 255);

QImage paint(const std::function<void(Canvas&)>& draw, int width = 1366, int height = 768) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(kUnpainted);
  QPainter painter(&image);
  QPainterCanvas canvas(painter);
  draw(canvas);
  return image;
}

QColor at(const QImage& image, int x, int y) {
  return image.pixelColor(x, y);
}

TEST(QPainterCanvas, RectangleFramesLeftToRightMinusOneFilledWhite) {
  // right and bottom are one past the frame: the black edge runs over x 10 to 29 and y 20 to 39,
  // the white fill over 11 to 28 and 21 to 38, and 30 and 40 stay untouched.
  const QImage image = paint([](Canvas& c) { c.Rectangle({10, 20, 30, 40}); }, 50, 50);
  EXPECT_EQ(at(image, 10, 20), QColor(Qt::black));
  EXPECT_EQ(at(image, 29, 39), QColor(Qt::black));
  EXPECT_EQ(at(image, 29, 20), QColor(Qt::black));
  EXPECT_EQ(at(image, 11, 21), QColor(Qt::white));
  EXPECT_EQ(at(image, 28, 38), QColor(Qt::white));
  EXPECT_EQ(at(image, 30, 40), kUnpainted);
  EXPECT_EQ(at(image, 30, 30), kUnpainted);
  EXPECT_EQ(at(image, 20, 40), kUnpainted);
}

struct LineCase {
  const char* name;
  QPoint from, to;
  // Pixels that must have the pen's colour, and pixels that must stay unpainted. The start is
  // drawn and the end is not, whichever way the line runs: Left goes from 15 to 5 and covers 15
  // down to 6.
  std::vector<QPoint> drawn, notDrawn;
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class LineTo : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineTo, StopsOnePixelShortOfItsEnd) {
  const LineCase& c = GetParam();
  const QImage image = paint(
      [&](Canvas& canvas) {
        canvas.SelectPen({{25, 55, 200}});
        canvas.MoveToEx(c.from.x(), c.from.y());
        canvas.LineTo(c.to.x(), c.to.y());
      },
      40, 40);
  for (const QPoint& p : c.drawn)
    EXPECT_EQ(at(image, p.x(), p.y()), QColor(25, 55, 200)) << p.x() << "," << p.y();
  for (const QPoint& p : c.notDrawn)
    EXPECT_EQ(at(image, p.x(), p.y()), kUnpainted) << p.x() << "," << p.y();
}

// A paint of a part draws the pixels of the line that lie in it, however
// small the part and whichever way the line runs.
TEST_P(LineTo, DrawsEachOfItsPixelsInAPartHoldingItAlone) {
  const LineCase& c = GetParam();
  // The Nothing case lists no drawn pixels, so it checks nothing here; the test above covers it.
  for (const QPoint& p : c.drawn) {
    const QRegion part(QRect(p, QSize(1, 1)));
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(kUnpainted);
    {
      // The painter ends with this block, before the image is read. The region is declared outside
      // it and so outlives the canvas that holds its address.
      QPainter painter(&image);
      painter.setClipRegion(part);
      // The painter's clip keeps other pixels unpainted, and the canvas is told the same part. A
      // canvas that skips lines outside the part must still draw one that touches it in a single
      // pixel.
      QPainterCanvas canvas(painter, &part);
      canvas.SelectPen({{25, 55, 200}});
      canvas.MoveToEx(c.from.x(), c.from.y());
      canvas.LineTo(c.to.x(), c.to.y());
    }
    EXPECT_EQ(at(image, p.x(), p.y()), QColor(25, 55, 200)) << p.x() << "," << p.y();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineTo,
    ::testing::Values(
        LineCase{"Right", {5, 5}, {15, 5}, {{5, 5}, {10, 5}, {14, 5}}, {{15, 5}, {4, 5}}},
        LineCase{"Left", {15, 5}, {5, 5}, {{15, 5}, {6, 5}}, {{5, 5}, {16, 5}}},
        LineCase{"Down", {5, 5}, {5, 25}, {{5, 5}, {5, 24}}, {{5, 25}}},
        LineCase{"Up", {5, 25}, {5, 5}, {{5, 25}, {5, 6}}, {{5, 5}}},
        LineCase{"OnePixel", {7, 7}, {8, 7}, {{7, 7}}, {{8, 7}}},
        LineCase{"Nothing", {7, 7}, {7, 7}, {}, {{7, 7}}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(QPainterCanvas, LineToMovesTheCurrentPositionAndUsesTheSelectedPen) {
  const QImage image = paint(
      [](Canvas& c) {
        c.SelectPen({{255, 25, 5}});
        c.MoveToEx(2, 2);
        c.LineTo(10, 2);
        c.SelectPen({{25, 255, 5}});
        // Starts at 10,2, the end the red line left undrawn, and runs down to y 9. The joint pixel
        // therefore belongs to the second pen.
        c.LineTo(10, 10);
      },
      20, 20);
  EXPECT_EQ(at(image, 9, 2), QColor(255, 25, 5));
  EXPECT_EQ(at(image, 10, 2), QColor(25, 255, 5));  // the second line's start
  EXPECT_EQ(at(image, 10, 9), QColor(25, 255, 5));
}

TEST(QPainterCanvas, TextIsDrawnInItsColourOnWhiteFromTheTopLeftCorner) {
  const Rgb green{25, 200, 5};
  const QImage image = paint(
      [&](Canvas& c) {
        c.SetTextColor(green);
        c.DrawText("ADC reading", {10, 10, 200, 100});
      },
      220, 110);
  int ink = 0;
  int white = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor p = at(image, x, y);
      // White is sorted out first, as it is the text's background; whatever else is not unpainted
      // counts as ink.
      if (p == QColor(Qt::white)) {
        ++white;
      } else if (p != kUnpainted) {
        ++ink;  // antialiased edges blend the colour with white
        // Blending 25, 200, 5 with white keeps green the largest channel: halfway it is about 140,
        // 228, 130. This way the check holds for soft edges without knowing the font.
        EXPECT_TRUE(p.green() >= p.red() && p.green() >= p.blue()) << x << "," << y;
        EXPECT_GE(x, 10);
        EXPECT_GE(y, 10);
        EXPECT_LT(y, 40) << "one line, from the top";
      }
    }
  EXPECT_GT(ink, 60) << "eleven characters of text";
  EXPECT_GT(white, 100) << "opaque white background behind the text";
}

// Three samples: full scale, zero volts and the bottom of the ADC range.
std::vector<floatMeasData> knownStore() {
  std::vector<floatMeasData> store(3);
  // The plot's expected rows follow from 21 pixels a volt with zero at y 344: 12.047 V is 253
  // pixels up, at y 91, and 5 V is 105 up, at y 239.
  const float adc[] = {12.047059f, 0.0f, -12.041177f};
  const float dac[] = {1.0f, 0.5f, 0.0f};
  for (int i = 0; i < 3; ++i) {
    store[i].iTime = static_cast<float>(i);
    store[i].iAdcVal = adc[i];
    store[i].iDacVal = dac[i];
    store[i].iW = 5.0f;
  }
  return store;
}

TEST(PlotOnQPainter, KnownStoreLandsOnTheFixedPixels) {
  Graph graph;
  graph.GraphOnCreate();
  const std::vector<floatMeasData> store = knownStore();
  graph.LoadData(store.data(), 3);
  const QImage image = paint([&](Canvas& c) { graph.GraphOnPaint(c); });

  EXPECT_EQ(at(image, 280, 80), QColor(Qt::black)) << "background frame";
  EXPECT_EQ(at(image, 1305, 607), QColor(Qt::black));
  EXPECT_EQ(at(image, 1306, 608), kUnpainted);
  EXPECT_EQ(at(image, 285, 85), QColor(Qt::white));
  EXPECT_EQ(at(image, 290, 200), QColor(25, 55, 200)) << "vertical axis";
  EXPECT_EQ(at(image, 500, 344), QColor(25, 55, 200)) << "zero line";

  // 1006 / 2 = 503 pixels a sample: x 290, 793, 1296.
  EXPECT_EQ(at(image, 291, 91), QColor(25, 255, 5)) << "ADC 12.047 V at y 91";
  EXPECT_EQ(at(image, 793, 100), QColor(25, 255, 5)) << "ADC step down at x 793";
  // Zero volts falls on the blue zero line, and green here means that the trace is painted after
  // the axes.
  EXPECT_EQ(at(image, 800, 344), QColor(25, 255, 5)) << "ADC 0 V over the zero line";
  EXPECT_EQ(at(image, 300, 323), QColor(Qt::black)) << "DAC 1 V at y 323";
  EXPECT_EQ(at(image, 900, 333), QColor(Qt::black)) << "DAC 0.5 V at y 333";
  EXPECT_EQ(at(image, 600, 239), QColor(255, 25, 5)) << "setpoint 5 V at y 239";
  // Each sample is held until the next one, so the last stretch runs from x 793 and its final
  // pixel is 1295.
  EXPECT_EQ(at(image, 1296, 239), QColor(Qt::white)) << "the last line stops short of x 1296";
}

TEST(PlotOnQPainter, EmptyStoreDrawsFrameAxesAndLegendOnly) {
  Graph graph;
  graph.GraphOnCreate();
  const QImage image = paint([&](Canvas& c) { graph.GraphOnPaint(c); });
  EXPECT_EQ(at(image, 290, 200), QColor(25, 55, 200));
  EXPECT_EQ(at(image, 800, 344), QColor(25, 55, 200));
  // Row 239 is where a setpoint of 5 V would lie, so white all along it shows that no trace is
  // drawn. The blue zero line just above shows the same for the ADC.
  for (int x = 291; x < 1200; x += 7) EXPECT_EQ(at(image, x, 239), QColor(Qt::white)) << x;
}

TEST(QPainterCanvas, DashedPensLeaveGapsAndWidePensCoverTheirWidth) {
  const QImage image = paint(
      [](Canvas& c) {
        c.SelectPen({{120, 0, 170}, PenStyle::Dashed});
        c.MoveToEx(0, 5);
        c.LineTo(100, 5);
        c.SelectPen({{0, 0, 200}, PenStyle::Solid, 3});
        c.MoveToEx(0, 20);
        c.LineTo(100, 20);
      },
      110, 30);
  int ink = 0;
  // Only the dash colour is counted, and the bounds are wide: the test asks for both dashes and
  // gaps, not for an exact pattern.
  for (int x = 0; x < 99; ++x) ink += at(image, x, 5) == QColor(120, 0, 170) ? 1 : 0;
  EXPECT_GT(ink, 30);
  EXPECT_LT(ink, 90) << "a dashed line has gaps";
  // A width of 3 is centred on the line's row, so y 20 covers 19 to 21.
  for (int y = 19; y <= 21; ++y) EXPECT_EQ(at(image, 50, y), QColor(0, 0, 200)) << y;
  EXPECT_EQ(at(image, 50, 17), kUnpainted);
}

TEST(QPainterCanvas, DashedCurveOfShortLinesKeepsItsGapsAndSolidOneHasNone) {
  test::expectDashedStaircasesDash([](const std::function<void(Canvas&)>& draw) {
    const QImage image = paint(draw, 80, 80);
    // The image is captured by value, so the lookup handed back still has its pixels after this
    // function has returned.
    return test::ColourAt([image](test::Pixel p) {
      const QColor c = at(image, p.x, p.y);
      return Rgb{static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                 static_cast<uint8_t>(c.blue())};
    });
  });
}

TEST(PlotOnQPainter, OverlayRunsLandOnTheCurrentTracesMapping) {
  Graph graph;
  graph.GraphOnCreate();
  const std::vector<floatMeasData> store = knownStore();  // x 290, 793, 1296
  graph.LoadData(store.data(), 3);
  graph.layers.overlay = true;
  OverlaySeries earlier;
  earlier.number = 2;
  earlier.samples = {{0, 5, 2, 0}, {1, 5, 3, 0}, {2, 5, 3, 0}};  // 2 V at y 302, 3 V at y 281
  graph.layers.runs = {earlier};
  const QImage image = paint([&](Canvas& c) { graph.GraphOnPaint(c); });
  // The tint goes by the run's own number, 2, and not by its place in the list, which is 0 here.
  const Rgb tint = runTint(2);
  EXPECT_EQ(at(image, 500, 302), QColor(tint.r, tint.g, tint.b));
  EXPECT_EQ(at(image, 900, 281), QColor(tint.r, tint.g, tint.b)) << "sample 1 held at 3 V";
  // At x 793 the earlier run steps from y 302 to 281 and the ADC from 91 to 344, so both cross y
  // 290. Green there means that the earlier runs are painted first.
  EXPECT_EQ(at(image, 793, 290), QColor(25, 255, 5)) << "its step lies beneath the ADC's";
  EXPECT_EQ(at(image, 291, 91), QColor(25, 255, 5)) << "the current trace as before";
}

}  // namespace
}  // namespace kestrion
