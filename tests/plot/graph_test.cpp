// The plot's pixel rows and its paint, recorded call by call.
#include "plot/graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/recording_canvas.h"
#include "model/measurement_store.h"

namespace kestrion {
namespace {

using RecordingCanvas = test::CallRecorder;

// A plot built from raw samples through the store, as the window does it.
struct Plot {
  // The samples go through the store first, because LoadData reads the store's converted values
  // and its point count. The list must not be longer than MEAS_BUFF_LEN, as the copy has no bounds
  // check. Entries past the list stay zeroed, with iReceived false.
  explicit Plot(const std::vector<MeasData>& samples) {
    MeasData buffer[MEAS_BUFF_LEN] = {};
    for (std::size_t i = 0; i < samples.size(); ++i) {
      buffer[i] = samples[i];
      buffer[i].iReceived = true;
    }
    store.UiStoMeasData(buffer);
    graph.GraphOnCreate();
    graph.LoadData(store.fltMeasData, store.numMeasPoints);
  }
  MeasurementStore store;
  Graph graph;
};

// The default reading of 2047 is 0 V for ADC and DAC, which lands on the zero line at row 344. The
// setpoint is signed and has its zero at 0. A test names just the values it is about.
MeasData sample(uint8_t time, uint16_t adc = 2047, uint16_t dac = 2047, int16_t w = 0) {
  MeasData m{};
  m.iTime = time;
  m.iAdcVal = adc;
  m.iDacVal = dac;
  m.iW = w;
  return m;
}

// Sample numbers are eight bits wide, so n may be at most 256 before they wrap to 0 and stop
// ascending.
std::vector<MeasData> consecutive(int n) {
  std::vector<MeasData> out;
  for (int i = 0; i < n; ++i) out.push_back(sample(static_cast<uint8_t>(i)));
  return out;
}

// The calls that open a paint whatever the data, so the tests below append just their traces. The
// plotting area runs from x 290 to 1296 and from y 90 to 598, ten pixels inside the background
// rectangle, with 0 V at row 344.
const std::vector<std::string> kBackgroundLegendAxes = {"rect 280 80 1306 608",
                                                        "colour 25 200 5",
                                                        "text ADC reading 1200 548 1306 768",
                                                        "colour 25 25 200",
                                                        "text DAC reading 1200 568 1306 768",
                                                        "colour 200 25 5",
                                                        "text Setpoint 1200 588 1306 768",
                                                        "pen 25 55 200",
                                                        "move 290 90",
                                                        "line 290 598",
                                                        "move 290 344",
                                                        "line 1296 344",
                                                        "move 290 344"};

TEST(Graph, VoltagesLandOnTheirPixelRows) {
  struct Row {
    uint16_t raw;
    int32_t y;
  };
  // 4095 is 12.047059 V, 0 is -12.041177 V, 2217 is 1 V, 2132 is 0.5 V.
  for (Row row : {Row{4095, 91}, Row{0, 596}, Row{2047, 344}, Row{2217, 323}, Row{2132, 333}}) {
    // ADC and DAC get the same raw value, so one expected row checks both conversions. The rows
    // fit 170 counts a volt and about 21 pixels a volt up from 344, cut to a whole pixel: 2132 is
    // 85 counts above zero, 0.5 V, so 333.5 becomes 333.
    Plot plot({sample(0, row.raw, row.raw)});
    ASSERT_EQ(plot.graph.points, 1);
    EXPECT_EQ(plot.graph.iEqPt[0].iADC, row.y) << row.raw;
    EXPECT_EQ(plot.graph.iEqPt[0].iDAC, row.y) << row.raw;
  }
  // The setpoint: -170 is -1 V, 85 is 0.5 V.
  Plot setpoints({sample(0, 2047, 2047, -170), sample(1, 2047, 2047, 85)});
  // The setpoint carries no 2047 offset, but shares the volt scale: -170 is 21 rows below 344, and
  // 85 gives the same row 333 as a reading of 2132.
  EXPECT_EQ(setpoints.graph.iEqPt[0].iW, 365);
  EXPECT_EQ(setpoints.graph.iEqPt[1].iW, 333);
}

TEST(Graph, EachXBuildsOnTheTruncatedXBefore) {
  struct Case {
    int samples;
    int32_t lastX;
  };
  // The fraction is lost at each step, so the loss adds up along the trace. Ten samples have 1006
  // / 9 = 111.8 pixels a step, cut to 111, which ends at 290 + 9 * 111 = 1289. With 255 samples
  // 3.96 is cut to 3, ending at 1052. Two or three samples divide evenly and reach 1296.
  for (Case c : {Case{2, 1296}, Case{3, 1296}, Case{10, 1289}, Case{100, 1280}, Case{255, 1052}}) {
    Plot plot(consecutive(c.samples));
    ASSERT_EQ(plot.graph.points, c.samples);
    EXPECT_EQ(plot.graph.iEqPt[0].iX, 290);
    EXPECT_EQ(plot.graph.iEqPt[c.samples - 1].iX, c.lastX) << c.samples << " samples";
  }
}

TEST(Graph, GapsInSampleNumbersScaleWithTheirStep) {
  // Sample numbers 0, 3, 7 span 7: div is 143.714..., kept as a double.
  Plot plot({sample(0), sample(3), sample(7)});
  // Without the cut at the middle point the last one would stand at 1296; it ends one pixel short
  // because it builds on 721 rather than 721.14.
  ASSERT_EQ(plot.graph.points, 3);
  EXPECT_EQ(plot.graph.iEqPt[1].iX, 721);   // trunc(3 * 143.714 + 290)
  EXPECT_EQ(plot.graph.iEqPt[2].iX, 1295);  // trunc(4 * 143.714 + 721)
}

TEST(Graph, SamplesWithOneSampleNumberAllStandAtTheLeftEdge) {
  // First and last number are equal, so the span to divide by is 0. The points must still be kept,
  // with a usable x.
  Plot plot({sample(7, 4095), sample(7, 0), sample(7, 2047)});
  ASSERT_EQ(plot.graph.points, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(plot.graph.iEqPt[i].iX, 290);
}

TEST(Graph, PaintDrawsBackgroundLegendAxesThenThreeStaircases) {
  // Setpoint 1 V then 0.5 V; ADC 12.047 V then -12.04 V; DAC 0 V then 1 V.
  Plot plot({sample(0, 4095, 2047, 170), sample(1, 0, 2217, 85)});
  RecordingCanvas canvas;
  plot.graph.GraphOnPaint(canvas);
  std::vector<std::string> expected = kBackgroundLegendAxes;
  for (const char* c : {"pen 255 25 5", "move 290 323", "line 1296 323", "line 1296 333",
                        "pen 25 255 5", "move 290 91", "line 1296 91", "line 1296 596", "pen 0 0 0",
                        "move 290 344", "line 1296 344", "line 1296 323"})
    expected.push_back(c);
  EXPECT_EQ(canvas.calls, expected);
}

// With no points not even the trace pens are selected. One point selects each pen and moves to the
// start, but has no next sample to draw a line to.
TEST(Graph, EmptyStoreAndSingleSampleDrawNoLine) {
  Plot empty({});
  RecordingCanvas emptyCanvas;
  empty.graph.GraphOnPaint(emptyCanvas);
  EXPECT_EQ(emptyCanvas.calls, kBackgroundLegendAxes);

  // Sample number 3 still starts at x 290, since positions are relative to the first sample's
  // number.
  Plot single({sample(3, 2217)});
  RecordingCanvas canvas;
  single.graph.GraphOnPaint(canvas);
  std::vector<std::string> expected = kBackgroundLegendAxes;
  for (const char* c : {"pen 255 25 5", "move 290 344", "pen 25 255 5", "move 290 323", "pen 0 0 0",
                        "move 290 344"})
    expected.push_back(c);
  EXPECT_EQ(canvas.calls, expected);
}

TEST(Graph, NewDataReplacesThePointsAndCloseReleasesThem) {
  Plot plot(consecutive(10));
  // The count decides how much of the store is plotted, here the first two of its ten samples.
  plot.graph.LoadData(plot.store.fltMeasData, 2);
  ASSERT_EQ(plot.graph.points, 2);
  EXPECT_EQ(plot.graph.iEqPt[1].iX, 1296);  // restretched to the new span
  plot.graph.LoadData(plot.store.fltMeasData, 0);
  EXPECT_EQ(plot.graph.points, 0);
  EXPECT_EQ(plot.graph.iEqPt, nullptr);
  // Loads points again so that GraphOnClose has something to release; the load of 0 before it had
  // already emptied the plot.
  plot.graph.LoadData(plot.store.fltMeasData, 3);
  plot.graph.GraphOnClose();
  EXPECT_EQ(plot.graph.points, 0);
  EXPECT_EQ(plot.graph.iEqPt, nullptr);
}

// A paint's pixels in the client area: lines in their pen's colour (a line
// stops one pixel short of its end), a text's rectangle in a value of its
// text and colour, the rectangle framed and filled. Enough to tell which
// pixels two paints disagree on.
class Raster final : public Canvas {
 public:
  static constexpr int kWidth = 1366, kHeight = 768;
  Raster() : pixels(kWidth * kHeight, 0) {}
  void Rectangle(const Rect& r) override {
    fill(r, 0xffffff);
    for (int x = r.left; x < r.right; ++x) set(x, r.top, 1), set(x, r.bottom - 1, 1);
    for (int y = r.top; y < r.bottom; ++y) set(r.left, y, 1), set(r.right - 1, y, 1);
  }
  void SelectPen(const Pen& p) override {
    colour_ = (p.colour.r << 16 | p.colour.g << 8 | p.colour.b) + 2;
  }
  void MoveToEx(int x, int y) override { x_ = x, y_ = y; }
  void LineTo(int x, int y) override {
    for (; x_ != x || y_ != y; x_ += (x > x_) - (x < x_), y_ += (y > y_) - (y < y_))
      set(x_, y_, colour_);
  }
  void SetTextColor(Rgb c) override { text_ = c.r << 16 | c.g << 8 | c.b; }
  void DrawText(const char* text, const Rect& r) override {
    fill(r, text_ ^ static_cast<uint32_t>(std::hash<std::string>()(text)));
  }
  std::vector<uint32_t> pixels;

 private:
  void set(int x, int y, uint32_t value) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) pixels[y * kWidth + x] = value;
  }
  void fill(const Rect& r, uint32_t value) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) set(x, y, value);
  }
  uint32_t colour_ = 1, text_ = 0;
  int x_ = 0, y_ = 0;
};

std::vector<uint32_t> paintOf(Graph& graph) {
  Raster raster;
  graph.GraphOnPaint(raster);
  return raster.pixels;
}

// Right and bottom are exclusive, so a rectangle that ends at 1306 covers pixels up to 1305.
bool inside(const Rect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// One buffer of `count` samples into the plot, as the window loads it.
void load(Graph& graph, MeasurementStore& store, int count) {
  MeasData buffer[MEAS_BUFF_LEN] = {};
  for (int i = 0; i < count; ++i) {
    buffer[i] = sample(static_cast<uint8_t>(i), static_cast<uint16_t>(2047 + 20 * i),
                       static_cast<uint16_t>(2900 - 10 * i), 850);
    buffer[i].iReceived = true;
  }
  store.UiStoMeasData(buffer);
  graph.LoadData(store.fltMeasData, store.numMeasPoints);
}

// Two buffers, 12 then 40 samples; after each, every pixel where the paint
// before and the paint after differ lies in the changed area, which stays
// well under the whole plot. Its area after the second buffer.
int expectChangedAreaHoldsWhatDiffers(Graph& graph) {
  MeasurementStore store;
  std::vector<uint32_t> before = paintOf(graph);
  int area = 0;
  for (int count : {12, 40}) {
    load(graph, store, count);
    const std::vector<uint32_t> after = paintOf(graph);
    EXPECT_GT(graph.changedCount, 0);
    int missed = 0;
    for (int y = 0; y < Raster::kHeight; ++y)
      for (int x = 0; x < Raster::kWidth; ++x) {
        if (before[y * Raster::kWidth + x] == after[y * Raster::kWidth + x]) continue;
        bool covered = false;
        for (int i = 0; i < graph.changedCount; ++i) covered |= inside(graph.changed[i], x, y);
        if (!covered && ++missed < 5) ADD_FAILURE() << count << " samples: " << x << "," << y;
      }
    before = after;
    area = 0;
    for (int i = 0; i < graph.changedCount; ++i) {
      const Rect& r = graph.changed[i];
      EXPECT_TRUE(r.left >= 280 && r.right <= 1306 && r.top >= 80 && r.bottom <= 608);
      area += (r.right - r.left) * (r.bottom - r.top);
    }
    EXPECT_LT(area, (1306 - 280) * (608 - 80) / 2) << "well under the whole plot";
  }
  return area;
}

void addRuns(Graph& graph, int samples) {
  graph.layers.overlay = true;
  for (int run = 1; run <= 3; ++run) {
    OverlaySeries series;
    series.number = run;
    for (int k = 0; k < samples; ++k)
      series.samples.push_back({static_cast<float>(k), 1, run * (1 - std::exp(-k / 8.0f)), 0});
    graph.layers.runs.push_back(series);
  }
}

TEST(Graph, TheChangedAreaHoldsWhatAPaintDrawsDifferently) {
  Graph graph;
  graph.GraphOnCreate();
  expectChangedAreaHoldsWhatDiffers(graph);
}

// Earlier runs longer than the measurement still coming hold the axis in
// place: a buffer then changes its new steps alone, not the runs nor the
// steps already drawn.
TEST(Graph, WithLongerEarlierRunsABufferChangesOnlyItsNewSteps) {
  Graph graph;
  graph.GraphOnCreate();
  addRuns(graph, 60);
  const int withRuns = expectChangedAreaHoldsWhatDiffers(graph);
  for (int i = 0; i < graph.changedCount; ++i)
    EXPECT_GT(graph.changed[i].right, graph.iEqPt[11].iX) << "left of the twelfth sample";
  Graph plain;
  plain.GraphOnCreate();
  EXPECT_LT(withRuns, expectChangedAreaHoldsWhatDiffers(plain) / 2);
}

// Shorter earlier runs leave the axis to the measurement, which moves it with
// every buffer: what the runs cover before and after joins the change.
TEST(Graph, WithShorterEarlierRunsTheChangedAreaHoldsThemBeforeAndAfter) {
  Graph graph;
  graph.GraphOnCreate();
  addRuns(graph, 8);
  expectChangedAreaHoldsWhatDiffers(graph);
}

// The layers' axis puts the points where the runs' samples of the same
// numbers are; switched off, the trace spans the plot again.
TEST(Graph, TheCurrentTraceFollowsTheLayersAxis) {
  Plot plot(consecutive(10));
  addRuns(plot.graph, 20);
  plot.graph.followLayers();
  // 1006 / 19 = 52.9: 52 pixels a sample, as the trace steps alone.
  EXPECT_EQ(plot.graph.iEqPt[9].iX, 290 + 9 * 52);
  EXPECT_EQ(xMappingOf(plot.graph).xOf(19), 290 + 19 * 52);
  plot.graph.layers.overlay = false;
  paintOf(plot.graph);                      // a paint follows the layers as they are
  EXPECT_EQ(plot.graph.iEqPt[9].iX, 1289);  // 1006 / 9 = 111.8: 111 a step
}

TEST(Graph, TracesLeavingThePlotChangeTheWholeClientArea) {
  // Sample numbers that run backwards put points left of the plot.
  Plot plot({sample(5), sample(6), sample(0)});
  // A precondition for the checks below: if the mapping changed so that this point fell inside the
  // plot, they would no longer test the case.
  ASSERT_LT(plot.graph.iEqPt[2].iX, 280);
  ASSERT_EQ(plot.graph.changedCount, 1);
  EXPECT_TRUE(inside(plot.graph.changed[0], 0, 0));
  // The edges are exclusive, so holding this pixel takes a rectangle that reaches at least 1366 by
  // 768.
  EXPECT_TRUE(inside(plot.graph.changed[0], 1365, 767));
  EXPECT_TRUE(inside(plot.graph.drawn, 0, 0)) << "a paint now reaches beyond the plot";

  // Back inside the plot, the paints stay within it again.
  plot.graph.LoadData(plot.store.fltMeasData, 2);
  // Samples 5 and 6 alone have a span of 1 and stand at 290 and 1296, so the area a paint reaches
  // shrinks back to the background rectangle.
  EXPECT_EQ(plot.graph.drawn, plot.graph.rcBckgnd);
}

}  // namespace
}  // namespace kestrion
