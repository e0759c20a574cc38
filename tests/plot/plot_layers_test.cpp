// The plot's optional layers: off they change nothing, on they draw where the
// current trace's mapping puts them.
#include "plot/plot_layers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/recording_canvas.h"
#include "plot/graph.h"
#include "plot/run_overlay.h"

namespace kestrion {
namespace {

using test::CallRecorder;

// n consecutive samples: W 5 V, Y 1 V, U 0 V.
std::vector<floatMeasData> consecutive(int n) {
  std::vector<floatMeasData> store(n);
  for (int i = 0; i < n; ++i) {
    store[i] = floatMeasData{};
    store[i].iTime = static_cast<float>(i);
    store[i].iW = 5;
    store[i].iAdcVal = 1;
  }
  return store;
}

OverlaySeries run(int number, int samples, float y, float firstNumber = 0) {
  OverlaySeries series;
  series.number = number;
  for (int i = 0; i < samples; ++i) series.samples.push_back({firstNumber + i, 5, y, 0});
  return series;
}

struct Plot {
  explicit Plot(int samples) {
    graph.GraphOnCreate();
    const std::vector<floatMeasData> store = consecutive(samples);
    graph.LoadData(store.data(), static_cast<unsigned>(store.size()));
  }
  CallRecorder paint() {
    CallRecorder canvas;
    graph.GraphOnPaint(canvas);
    return canvas;
  }
  Graph graph;
};

TEST(PlotLayers, OffTheyIssueExactlyThePlainPlotsCalls) {
  // Three samples (x 290, 793, 1296) with every layer's data set, but off.
  Plot plot(3);
  plot.graph.layers.runs = {run(1, 3, 2), run(2, 5, -1)};
  plot.graph.layers.prediction = run(0, 3, 4).samples;
  plot.graph.layers.samplePeriodSeconds = 0.03125;
  plot.graph.layers.cursorX = 500;
  const std::vector<std::string> expected = {
      "rect 280 80 1306 608", "colour 25 200 5", "text ADC reading 1200 548 1306 768",
      "colour 25 25 200", "text DAC reading 1200 568 1306 768", "colour 200 25 5",
      "text Setpoint 1200 588 1306 768", "pen 25 55 200", "move 290 90", "line 290 598",
      "move 290 344", "line 1296 344", "move 290 344",
      // W 5 V at 239, Y 1 V at 323, U 0 V at 344.
      "pen 255 25 5", "move 290 239", "line 793 239", "line 793 239", "line 1296 239",
      "line 1296 239", "pen 25 255 5", "move 290 323", "line 793 323", "line 793 323",
      "line 1296 323", "line 1296 323", "pen 0 0 0", "move 290 344", "line 793 344", "line 793 344",
      "line 1296 344", "line 1296 344"};
  EXPECT_EQ(plot.paint().calls, expected);
}

TEST(PlotLayers, OverlayDrawsEarlierRunsBeneathTheTracesOnOneAxis) {
  // Ten samples under runs of 4 and 20 (and a hidden one of 40): the axis
  // spans 0 .. 19, 1006 / 19 = 52.9, so every step is 52 pixels.
  Plot plot(10);
  plot.graph.layers.overlay = true;
  plot.graph.layers.runs = {run(3, 4, 2.0f), run(4, 20, -1.0f), run(5, 40, 6.0f)};
  plot.graph.layers.runs[2].visible = false;
  const CallRecorder canvas = plot.paint();

  const Rgb tint3 = runTint(3);
  const int run3 = canvas.find("pen " + std::to_string(tint3.r) + " " + std::to_string(tint3.g) +
                               " " + std::to_string(tint3.b));
  ASSERT_GE(run3, 0);
  // 2 V at y 302, staircase over x 290, 342, 394, 446.
  const std::vector<std::string> staircase = {"move 290 302", "line 342 302", "line 342 302",
                                              "line 394 302", "line 394 302", "line 446 302",
                                              "line 446 302"};
  for (std::size_t i = 0; i < staircase.size(); ++i)
    EXPECT_EQ(canvas.calls[run3 + 1 + i], staircase[i]);
  EXPECT_LT(run3, canvas.find("pen 255 25 5")) << "beneath the current traces";

  // The longer run ends at its sample 19; the current trace's sample 9 is
  // at the same x as the runs' sample 9.
  EXPECT_TRUE(canvas.has("line 1278 365"));
  EXPECT_TRUE(canvas.has("line 758 239")) << "W's last step";
  EXPECT_FALSE(canvas.has("line 1296 239")) << "the trace no longer spans the plot alone";
  // Labels with the run numbers; none for the hidden run, nor its trace.
  EXPECT_GE(canvas.find("text #3 "), 0);
  EXPECT_GE(canvas.find("text #4 "), 0);
  EXPECT_EQ(canvas.find("text #5"), -1);
  EXPECT_FALSE(canvas.has("move 290 218"));  // 6 V
  EXPECT_FALSE(runTint(3) == runTint(4));
}

TEST(PlotLayers, RunsStartingLaterLineUpBySampleNumber) {
  Plot plot(10);
  plot.graph.layers.overlay = true;
  plot.graph.layers.runs = {run(1, 3, 1.0f, 4)};  // sample numbers 4, 5, 6
  const CallRecorder canvas = plot.paint();
  EXPECT_TRUE(canvas.has("move 734 323"));  // 290 + 4 * 111
  EXPECT_TRUE(canvas.has("line 956 323"));
}

TEST(PlotLayers, RunsNumberedBeforeTheCurrentTraceWidenTheAxisLeftwards) {
  std::vector<floatMeasData> store = consecutive(10);
  for (floatMeasData& r : store) r.iTime += 5;  // sample numbers 5 .. 14
  Graph graph;
  graph.GraphOnCreate();
  graph.LoadData(store.data(), 10);
  graph.layers.overlay = true;
  graph.layers.runs = {run(1, 8, 1.0f)};  // 0 .. 7
  CallRecorder canvas;
  graph.GraphOnPaint(canvas);
  // 0 .. 14: 1006 / 14 = 71.9, 71 pixels a sample.
  EXPECT_TRUE(canvas.has("move 290 323"));
  EXPECT_TRUE(canvas.has("line 787 323"));  // the run's sample 7
  EXPECT_TRUE(canvas.has("move 645 239")) << "W from its sample 5";
  EXPECT_TRUE(canvas.has("line 1284 239"));
}

TEST(PlotLayers, WithoutACurrentTraceTheRunsSpanGivesTheMapping) {
  Plot plot(0);
  plot.graph.layers.overlay = true;
  plot.graph.layers.runs = {run(1, 3, 1.0f)};
  const CallRecorder canvas = plot.paint();
  EXPECT_TRUE(canvas.has("move 290 323"));
  EXPECT_TRUE(canvas.has("line 1296 323"));  // 1006 / 2 = 503 pixels a sample
}

TEST(PlotLayers, PredictionIsDashedAndLabelled) {
  Plot plot(10);
  plot.graph.layers.predicted = true;
  plot.graph.layers.prediction = run(0, 10, 5.0f).samples;
  const CallRecorder canvas = plot.paint();
  const int dashed = canvas.find("dashed ");
  ASSERT_GE(dashed, 0);
  EXPECT_EQ(canvas.calls[dashed + 1], "move 290 239");
  EXPECT_LT(dashed, canvas.find("pen 255 25 5"));
  EXPECT_GE(canvas.find("text predicted "), 0);
}

TEST(PlotLayers, ScaleDrawsRoundVoltsAndSecondsInsideThePlot) {
  // 255 samples step 3 pixels; 1/32 s a sample: 96 pixels a second.
  Plot plot(255);
  plot.graph.layers.scale = true;
  plot.graph.layers.samplePeriodSeconds = 1.0 / 32;
  const CallRecorder canvas = plot.paint();
  // Grid lines every 2 V from -12 to 12, every second from 0 to 10.
  EXPECT_TRUE(canvas.has("move 290 92"));    // 12 V
  EXPECT_TRUE(canvas.has("move 290 302"));   // 2 V
  EXPECT_TRUE(canvas.has("move 290 596"));   // -12 V
  EXPECT_TRUE(canvas.has("move 386 90"));    // 1 s
  EXPECT_TRUE(canvas.has("line 1250 598"));  // 10 s
  EXPECT_FALSE(canvas.has("move 1346 90"));  // 11 s lies outside
  EXPECT_GE(canvas.find("text 4 V 294 "), 0);
  EXPECT_GE(canvas.find("text -12 V "), 0);
  EXPECT_GE(canvas.find("text 1 389 347 "), 0);  // below the zero line
  EXPECT_GE(canvas.find("text 10 s "), 0);
  // Beneath the axes, which still open the plot's own drawing.
  EXPECT_LT(canvas.find("move 290 302"), canvas.find("pen 25 55 200"));

  // Unknown sampling period: sample numbers, at round steps of 50.
  plot.graph.layers.samplePeriodSeconds = 0;
  const CallRecorder samples = plot.paint();
  EXPECT_TRUE(samples.has("move 440 90"));  // sample 50
  EXPECT_GE(samples.find("text 300 samples "), 0);
}

// 80 samples of 1/32 s: the ticks run to 2.6 s, whose grid line stands at
// the plot's right edge, where its label has no room.
TEST(PlotLayers, ATimeLabelWithoutRoomLeftOfTheFrameIsLeftOut) {
  Plot plot(80);
  plot.graph.layers.scale = true;
  plot.graph.layers.samplePeriodSeconds = 1.0 / 32;
  const CallRecorder canvas = plot.paint();
  EXPECT_LT(canvas.find("text 2.6"), 0);
  // The unit goes to the last label drawn.
  EXPECT_GE(canvas.find("text 2.4 s "), 0);
}

TEST(PlotLayers, CursorLineOnlyInsideThePlottingArea) {
  Plot plot(10);
  plot.graph.layers.cursor = true;
  plot.graph.layers.cursorX = 500;
  const CallRecorder inside = plot.paint();
  const std::vector<std::string> tail(inside.calls.end() - 3, inside.calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"pen 110 110 110", "move 500 90", "line 500 598"}));

  plot.graph.layers.cursorX = 1296;
  const CallRecorder outside = plot.paint();
  EXPECT_FALSE(outside.has("move 1296 90"));
}

TEST(SampleUnderX, TheStepThatHoldsAtX) {
  Plot ten(10);  // x 290, 401, ..., 1289
  struct Case {
    int x, index;
  };
  for (Case c : {Case{289, -1}, Case{290, 0}, Case{400, 0}, Case{401, 1}, Case{1288, 8},
                 Case{1289, 9}, Case{1295, 9}, Case{1296, -1}, Case{-5000, -1}})
    EXPECT_EQ(sampleUnderX(ten.graph, c.x), c.index) << c.x;

  Plot many(255);  // last point at 1052, 3 pixels a sample
  EXPECT_EQ(sampleUnderX(many.graph, 1054), 254);
  EXPECT_EQ(sampleUnderX(many.graph, 1055), -1) << "past the end of the trace";

  Plot empty(0);
  EXPECT_EQ(sampleUnderX(empty.graph, 500), -1);
}

TEST(ReadCursor, TheStoresSampleUnderTheMouse) {
  std::vector<floatMeasData> store = consecutive(10);
  store[3].iAdcVal = 2.5f;
  store[3].iDacVal = -1;
  Graph graph;
  graph.GraphOnCreate();
  graph.LoadData(store.data(), 10);
  const CursorReading at = readCursor(graph, store.data(), 10, 640);  // 623 .. 733
  ASSERT_TRUE(at.valid);
  EXPECT_EQ(at.number, 3);
  EXPECT_EQ(at.w, 5);
  EXPECT_EQ(at.y, 2.5f);
  EXPECT_EQ(at.u, -1);
  EXPECT_FALSE(readCursor(graph, store.data(), 10, 100).valid);
  EXPECT_FALSE(readCursor(graph, store.data(), 2, 640).valid) << "a store shorter than the plot";
}

TEST(RunOverlay, EarlierRunsWithTheirNumbersAndShownFlags) {
  RunHistory history;
  std::vector<StepSample> samples = {{0, 5, 1, 2}, {1, 5, 2, 2}};
  const unsigned first = history.add(samples, 2, std::nullopt, 0);
  const unsigned second = history.add(samples, 2, std::nullopt, 1);
  const unsigned third = history.add(samples, 2, std::nullopt, 2);
  history.setShown(second, false);
  const std::vector<OverlaySeries> series = overlayOf(history, third);
  ASSERT_EQ(series.size(), 2u);
  EXPECT_EQ(series[0].number, static_cast<int>(first));
  EXPECT_TRUE(series[0].visible);
  EXPECT_EQ(series[1].number, static_cast<int>(second));
  EXPECT_FALSE(series[1].visible);
  ASSERT_EQ(series[0].samples.size(), 2u);
  EXPECT_EQ(series[0].samples[1].number, 1);
  EXPECT_EQ(series[0].samples[1].y, 2);
  EXPECT_EQ(overlayOf(history, 0).size(), 3u);
}

}  // namespace
}  // namespace kestrion
