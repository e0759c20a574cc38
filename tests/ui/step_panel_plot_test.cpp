// The panel's hold on the plot through the window logic: the check boxes, the
// runs and the suggestion switch the plot's layers, the cursor read-out
// follows the mouse, Save plot writes the name its dialog gave, and with
// everything off and nothing hovered the plot paints exactly as before.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fake_form.h"
#include "common/recording_canvas.h"
#include "common/scripted_chooser.h"
#include "common/window_doubles.h"
#include "ui/layout.h"
#include "ui/step_panel_layout.h"
#include "ui/window_logic.h"

namespace kestrion {
namespace {

using test::CountingBox;
using test::DiscardingChannel;
using test::FakeForm;
using test::NoTemporaryFiles;

// Drives MainWindowLogic with doubles around it and checks what reaches the plot. The fixture sets
// the host and opens a port, run() then clicks Get H(t) and posts a filled buffer, and the tests
// read logic.graph.layers, the form's texts or the recorded canvas calls. PlotHost plays the
// window around the panel: it counts repaints, records the paths to be saved and hands out the
// scripted chooser. Boxes and texts are set in the form before the click that reads them.
struct PlotHost : PanelHost {
  // Names typed without a folder are in /lab; a dialog's answers have one.
  std::string absolutePath(const char* name) override {
    // "runs/Ht.txt" becomes "/lab/runs/Ht.txt", which is where the expected dialog folder
    // "/lab/runs" comes from.
    return name[0] == '/' ? std::string(name) : std::string("/lab/") + name;
  }
  int64_t wallClockMs() override { return 0; }
  std::string clockText(int64_t) override { return ""; }
  std::string localTimeText(int64_t) override { return "2026-12-21T22:05:13+01:00"; }
  void runsChanged() override {}
  void showRuns() override {}
  void showLoop() override {}
  void plotChanged() override { ++repaints; }
  FileChooser& fileChooser() override { return chooser; }
  std::vector<FileType> plotTypes() override {
    return {{"PNG image", ".png"}, {"SVG image", ".svg"}};
  }
  // The path is recorded and echoed before the result is known, so a save made to fail by
  // saveWorks also leaves an entry in saved.
  bool savePlot(const char* path, std::string* written) override {
    saved.push_back(path);
    *written = path;
    return saveWorks;
  }
  int repaints = 0;
  std::vector<std::string> saved;
  bool saveWorks = true;
  test::ScriptedChooser chooser;
};

class PanelPlot : public ::testing::Test {
 protected:
  void SetUp() override {
    logic.panel().setHost(&host);
    form.texts[ID_PORT_NAME] = "SIM";
    logic.OnBtnClick(ID_OPEN_PORT);
    logic.onPosted(Message{MSG_PORT_OPENED, 0, 0});
  }
  // A complete measurement of `count` samples rising to `volts`.
  void run(unsigned count, double volts) {
    // The count has to be in its box before the click: it is the length the measurement is started
    // with, and the buffer below must hold as many samples to complete it.
    form.texts[ID_SAMPLES] = std::to_string(count);
    logic.OnBtnClick(ID_GET_HT);
    // Zeroed, so the entries past count keep a false last flag and do not pass for received
    // samples. The pointer travels in the message and is not freed here.
    auto* buffer = static_cast<MeasData*>(std::calloc(MEAS_BUFF_LEN, sizeof(MeasData)));
    for (unsigned k = 0; k < count; ++k) {
      // 170 counts are a volt and 2047 is 0 V. With volts 1, sample 5 is 1 − 0.7^5 = 0.832 V,
      // stored as 2188 counts. The actuator goes from 0 V to 1 V (2217) at sample 1 whatever volts
      // is; only the output and the set point scale with it.
      const double y = volts * (1 - std::pow(0.7, k));
      buffer[k] = MeasData{static_cast<uint16_t>(std::lround(2047 + 170 * y)),
                           static_cast<uint8_t>(k),
                           static_cast<uint16_t>(k == 0 ? 2047 : 2217),
                           static_cast<int16_t>(std::lround(170 * volts)),
                           false,
                           true};
    }
    logic.onPosted(Message{MSG_MEAS_HT, reinterpret_cast<uintptr_t>(buffer), 0});
  }
  // The click carries nothing but the id, so the box's new state must be in the form first.
  void check(int id, bool on) {
    form.checked[id] = on;
    logic.OnBtnClick(static_cast<unsigned>(id));
  }
  // A fresh recorder for each call holds the calls of one paint, so two results can be compared
  // directly.
  std::vector<std::string> paint() {
    test::CallRecorder canvas;
    logic.graph.GraphOnPaint(canvas);
    return canvas.calls;
  }

  FakeForm form;
  DiscardingChannel channel;
  CountingBox box;
  NoTemporaryFiles files;
  PlotHost host;
  // Declared last: it is built on references to the members above and is destroyed before them and
  // before the host.
  MainWindowLogic logic{form, channel, box, files};
};

TEST_F(PanelPlot, OverlayRunsDrawsTheEarlierRunsOnlyWhileChecked) {
  run(20, 1.0);
  run(20, 2.0);
  const std::vector<std::string> plain = paint();
  check(ID_OVERLAY_RUNS, true);
  // A reference, so the checks below see each later change of the layers without fetching them
  // again.
  const PlotLayers& layers = logic.graph.layers;
  EXPECT_TRUE(layers.overlay);
  ASSERT_EQ(layers.runs.size(), 1u) << "the latest run is the plot's own trace";
  EXPECT_EQ(layers.runs[0].number, 1);
  EXPECT_NE(paint(), plain);

  // Hidden in the runs window: kept, but not drawn.
  logic.panel().runs().setShown(1, false);
  // The line above edits the run history; this call is what tells the panel about it, so the
  // plot's copy is checked after it.
  logic.panel().runsEdited();
  ASSERT_EQ(layers.runs.size(), 1u);
  EXPECT_FALSE(layers.runs[0].visible);

  // A new measurement's traces replace the latest run's: both are earlier now.
  form.texts[ID_SAMPLES] = "20";
  // No buffer is posted after this click: starting the measurement is enough to turn run 2 into an
  // earlier run. Run 1 still counts although it is hidden.
  logic.OnBtnClick(ID_GET_HT);
  EXPECT_EQ(layers.runs.size(), 2u);

  check(ID_OVERLAY_RUNS, false);
  EXPECT_FALSE(layers.overlay);
  EXPECT_TRUE(layers.runs.empty());
}

TEST_F(PanelPlot, EverythingOffAndNothingHoveredPaintsThePlainPlot) {
  run(20, 1.0);
  run(20, 2.0);
  // A separate graph loaded with the same samples that never had a layer, a cursor or a scale: the
  // reference for the comparison.
  Graph plain;
  plain.GraphOnCreate();
  plain.LoadData(logic.store.fltMeasData, logic.store.numMeasPoints);
  test::CallRecorder expected;
  plain.GraphOnPaint(expected);

  // Each layer is touched and then undone. One left behind that still draws would add or change a
  // canvas call and break the equality at the end.
  check(ID_OVERLAY_RUNS, true);
  check(ID_SCALE, true);
  logic.onPlotHover(600, 300);
  logic.OnBtnClick(ID_SUGGEST);
  check(ID_OVERLAY_RUNS, false);
  check(ID_SCALE, false);
  logic.onPlotLeave();
  EXPECT_EQ(paint(), expected.calls);
}

TEST_F(PanelPlot, ScaleUsesSecondsOnceAPeriodIsKnown) {
  run(20, 1.0);
  check(ID_SCALE, true);
  EXPECT_TRUE(logic.graph.layers.scale);
  EXPECT_EQ(logic.graph.layers.samplePeriodSeconds, 0.0) << "samples before any set";
  auto* record = static_cast<regSettings_float*>(std::calloc(1, sizeof(regSettings_float)));
  // 0.125 is exact in a float, so the period can be compared with EXPECT_EQ after it is widened to
  // double; 0.05f would not equal 0.05.
  record->iTvz = 0.125f;
  logic.onPosted(Message{MSG_REG_GET, 0, reinterpret_cast<uintptr_t>(record)});
  // The box stays checked and is not clicked again: the arriving set alone must update the period.
  EXPECT_EQ(logic.graph.layers.samplePeriodSeconds, 0.125);
}

TEST_F(PanelPlot, TheCursorReadsTheSampleUnderTheMouseUntilItLeaves) {
  run(20, 1.0);
  const std::string metricsDetail = form.texts[ID_PANEL_DETAIL];
  const DataPoint3* points = logic.graph.iEqPt;
  const int x = points[5].iX + 1;  // inside sample 5's step
  logic.onPlotHover(x, 300);
  EXPECT_TRUE(logic.graph.layers.cursor);
  EXPECT_EQ(logic.graph.layers.cursorX, x);
  // rfind from position 0 tests the beginning only. Y is (2188 − 2047) / 170 = 0.829 V, and no
  // time is shown because no set has been loaded.
  EXPECT_EQ(form.texts[ID_PANEL_DETAIL].rfind("Sample 5   W 1.00 V   Y 0.83 V   U 1.00 V", 0), 0u)
      << form.texts[ID_PANEL_DETAIL];
  const int repaints = host.repaints;
  logic.onPlotHover(x, 301);
  EXPECT_EQ(host.repaints, repaints) << "the same line is not drawn again";

  logic.onPlotHover(x, 700);  // below the plot, over the panel
  EXPECT_FALSE(logic.graph.layers.cursor);
  EXPECT_EQ(form.texts[ID_PANEL_DETAIL], metricsDetail);
  // Hovers again so that the cursor is on when the mouse leaves; otherwise the next checks would
  // pass without onPlotLeave doing anything.
  logic.onPlotHover(x, 300);
  logic.onPlotLeave();
  EXPECT_FALSE(logic.graph.layers.cursor);
  EXPECT_EQ(form.texts[ID_PANEL_DETAIL], metricsDetail);
}

TEST_F(PanelPlot, SavePlotAsksForANameInTheExportsFolderAndWritesWhatWasChosen) {
  run(20, 1.0);
  form.texts[ID_FILE_NAME] = "runs/Ht.txt";
  // One answer for each of the two clicks: a name without an extension gets .png, and .SVG is
  // accepted in capitals and kept as typed.
  host.chooser.answers = {std::string("/lab/runs/step"), std::string("/lab/runs/step.SVG")};
  logic.OnBtnClick(ID_SAVE_PLOT);
  ASSERT_EQ(host.chooser.asked.size(), 1u);
  // Used only before the next click, since a further request may move the list's elements.
  const FileRequest& asked = host.chooser.asked[0];
  EXPECT_EQ(asked.title, "Save plot");
  EXPECT_EQ(asked.folder, "/lab/runs");
  EXPECT_EQ(asked.name, "Ht.png");
  ASSERT_EQ(asked.types.size(), 2u);
  EXPECT_EQ(asked.types[1].extension, ".svg");
  logic.OnBtnClick(ID_SAVE_PLOT);
  EXPECT_EQ(host.saved, (std::vector<std::string>{"/lab/runs/step.png", "/lab/runs/step.SVG"}));
  EXPECT_EQ(form.texts[ID_PANEL_STATUS], "Saved the plot to /lab/runs/step.SVG");
  EXPECT_EQ(form.texts[ID_FILE_NAME], "runs/Ht.txt") << "the export keeps its own name";

  host.saveWorks = false;
  host.chooser.answers = {std::string("/lab/Ht.png")};
  logic.OnBtnClick(ID_SAVE_PLOT);
  EXPECT_EQ(form.texts[ID_PANEL_STATUS],
            "Save plot to /lab/Ht.png failed: the file could not be written");
  EXPECT_EQ(box.shown, 0) << "the host shows the export's notice itself";
}

TEST_F(PanelPlot, SavePlotWritesNothingForACancelOrARefusedName) {
  run(20, 1.0);
  form.texts[ID_FILE_NAME] = "Ht.txt";
  // A cancel must leave the status as it was, so the text is kept for comparison.
  const std::string before = form.texts[ID_PANEL_STATUS];
  logic.OnBtnClick(ID_SAVE_PLOT);  // the script is empty: cancelled
  EXPECT_EQ(form.texts[ID_PANEL_STATUS], before);
  EXPECT_EQ(box.shown, 0);

  struct Case {
    std::string chosen, status;
    int notices;
  };
  // Nine characters over kMaxFileName, five from the folder and four from the extension. Of the
  // three refusals this is the one that also shows a box.
  const std::string tooLong = "/lab/" + std::string(kMaxFileName, 'p') + ".png";
  for (const Case& c : std::vector<Case>{
           {"/lab/plots/", "Save refused: \"/lab/plots/\" is a folder, not a file name", 0},
           {"/lab/Ht.txt", "Save refused: name a .png or .svg file", 0},
           {tooLong, "Save refused: the file name is longer than 259 characters", 1},
       }) {
    host.chooser.answers = {c.chosen};
    // The box's count runs on through the loop, so each case is judged by its increase.
    const int notices = box.shown;
    logic.OnBtnClick(ID_SAVE_PLOT);
    EXPECT_EQ(form.texts[ID_PANEL_STATUS], c.status) << c.chosen;
    EXPECT_EQ(box.shown - notices, c.notices) << c.chosen;
  }
  EXPECT_TRUE(host.saved.empty());
  // The cancelled dialog and the three refused names make four requests.
  ASSERT_EQ(host.chooser.asked.size(), 4u);
  EXPECT_EQ(host.chooser.asked[0].folder, "/lab");
}

TEST_F(PanelPlot, SavePlotWithAnExportNameTooLongToReadOpensInTheWorkingFolder) {
  // One character past the limit and no run taken: the dialog still opens, with the default name
  // instead of one derived from the box.
  form.texts[ID_FILE_NAME] = std::string(kMaxFileName + 1, 'x');
  logic.OnBtnClick(ID_SAVE_PLOT);
  ASSERT_EQ(host.chooser.asked.size(), 1u);
  EXPECT_EQ(host.chooser.asked[0].folder, "");
  EXPECT_EQ(host.chooser.asked[0].name, "Ht.png");
}

TEST_F(PanelPlot, TheSuggestionsPredictionIsDrawnDashedWithTheOverlay) {
  auto* record = static_cast<regSettings_float*>(std::calloc(1, sizeof(regSettings_float)));
  record->iRegul = REGUL_PSD;
  record->iTvz = 0.05f;
  record->iW = 1;
  // Posted before the measurement, because a run keeps the set in force when it is taken and
  // Suggest needs that set's W and period.
  logic.onPosted(Message{MSG_REG_GET, 0, reinterpret_cast<uintptr_t>(record)});
  run(80, 1.0);
  logic.OnBtnClick(ID_SUGGEST);
  // Stops here with the panel's status if Suggest found no model, as the layer checks below would
  // then say nothing.
  ASSERT_FALSE(logic.panel().prediction().empty()) << form.texts[ID_PANEL_STATUS];
  EXPECT_FALSE(logic.graph.layers.predicted) << "not before Overlay runs";
  check(ID_OVERLAY_RUNS, true);
  EXPECT_TRUE(logic.graph.layers.predicted);
  EXPECT_EQ(logic.graph.layers.prediction.size(), 80u);
  test::CallRecorder canvas;
  logic.graph.GraphOnPaint(canvas);
  // find gives a position, so 0 or more means that a dashed call was recorded.
  EXPECT_GE(canvas.find("dashed"), 0);
}

}  // namespace
}  // namespace kestrion
