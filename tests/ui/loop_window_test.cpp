// The Loop window's logic through the main window's: which model it draws
// (the latest run's, as Suggest identifies it), that it follows the form's
// boxes and radio buttons and each new run, and what it draws when the form
// holds no set or there is no model.
#include "ui/loop_window.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/fake_form.h"
#include "common/plant_step.h"
#include "common/scripted_chooser.h"
#include "common/window_doubles.h"
#include "model/identification.h"
#include "model/relay_analysis.h"
#include "model/suggestion.h"
#include "ui/step_panel_layout.h"
#include "ui/window_logic.h"

namespace kestrion {
namespace {

using test::CountingBox;
using test::DiscardingChannel;
using test::FakeForm;
using test::NoTemporaryFiles;

struct LoopHost : PanelHost {
  std::string absolutePath(const char* name) override { return name; }
  int64_t wallClockMs() override { return 0; }
  std::string clockText(int64_t) override { return ""; }
  std::string localTimeText(int64_t) override { return ""; }
  void runsChanged() override {}
  void showRuns() override {}
  void showLoop() override { ++loopShown; }
  void plotChanged() override {}
  FileChooser& fileChooser() override { return chooser; }
  std::vector<FileType> plotTypes() override { return {}; }
  bool savePlot(const char*, std::string*) override { return false; }
  test::ScriptedChooser chooser;
  int loopShown = 0;
};

// Texts by what they say.
struct TextRecorder : Canvas {
  void Rectangle(const Rect&) override {}
  void SelectPen(const Pen&) override {}
  void MoveToEx(int, int) override {}
  void LineTo(int, int) override {}
  void SetTextColor(Rgb) override {}
  void DrawText(const char* text, const Rect& r) override { texts[text] = r; }
  bool hasTextStartingWith(const std::string& prefix) const {
    for (const auto& [t, r] : texts)
      if (t.rfind(prefix, 0) == 0) return true;
    return false;
  }
  std::map<std::string, Rect> texts;
};

constexpr double kPeriod = 0.05;

class Loop : public ::testing::Test {
 protected:
  void SetUp() override {
    logic.panel().setHost(&host);
    logic.onPosted(Message{MSG_PORT_OPENED, 0, 0});
    loaded();
    // A PSD set typed over the one loaded.
    form.fillSettings("0");
    form.texts[ID_W] = "2";
    form.texts[ID_TVZ] = "0.05";
    form.texts[ID_K] = "3";
    form.texts[ID_TI] = "0.5";
    form.texts[ID_TD] = "0.125";
    form.texts[ID_N] = "8";
    form.texts[ID_BETA] = "1";
    form.texts[ID_AWINDUP] = "0.125";
    form.selection = 2;
    form.checked[ID_PSD] = true;
  }
  // The set the runs are taken with, as loaded from the board (and written
  // into the form).
  void loaded(int8_t type = REGUL_PSD) {
    auto* record = static_cast<regSettings_float*>(std::calloc(1, sizeof(regSettings_float)));
    record->iRegul = type;
    record->iTvz = static_cast<float>(kPeriod);
    record->iW = 2;
    record->iK = 3;
    logic.onPosted(Message{MSG_REG_GET, 0, reinterpret_cast<uintptr_t>(record)});
  }
  void measure(MeasData* buffer, unsigned count) {
    form.texts[ID_SAMPLES] = std::to_string(count);
    logic.OnBtnClick(ID_GET_HT);
    logic.onPosted(Message{MSG_MEAS_HT, reinterpret_cast<uintptr_t>(buffer), 0});
  }
  void stepOf(const LagModel& plant) { measure(test::plantStepBuffer(plant, kPeriod, 80), 80); }
  const LoopCurve& curve() const { return loop.curves().at(0); }

  FakeForm form;
  DiscardingChannel channel;
  CountingBox box;
  NoTemporaryFiles files;
  LoopHost host;
  MainWindowLogic logic{form, channel, box, files};
  LoopWindowLogic loop{form, logic.panel()};
};

TEST_F(Loop, DrawsTheModelOfTheLatestRunAndSaysWhyWhenThereIsNone) {
  // No run: the window says why, and so does the panel when Loop is pressed.
  EXPECT_TRUE(loop.update());
  EXPECT_EQ(loop.note(), "No model: measure a step first (Get H(t))");
  EXPECT_TRUE(loop.curves().empty());
  logic.OnBtnClick(ID_LOOP);
  EXPECT_EQ(form.texts[ID_PANEL_STATUS], "Loop: measure a step first (Get H(t))");
  EXPECT_EQ(host.loopShown, 1);

  // A run whose actuator never moves identifies nothing.
  auto* flat = static_cast<MeasData*>(std::calloc(MEAS_BUFF_LEN, sizeof(MeasData)));
  for (unsigned k = 0; k < 20; ++k)
    flat[k] = MeasData{2047, static_cast<uint8_t>(k), 2047, 340, false, true};
  measure(flat, 20);
  EXPECT_TRUE(loop.update());
  EXPECT_EQ(loop.note(),
            std::string("No model: ") + identifyErrorText(IdentifyError::NoActuatorChange));
  EXPECT_TRUE(loop.curves().empty());

  // A step of the emulated board's plant: its model, named by its run.
  stepOf({1.0, 0.5, 0.1, 0.0});
  EXPECT_TRUE(loop.update());
  ASSERT_EQ(loop.curves().size(), 1u);
  EXPECT_EQ(curve().name, "Run 2");
  EXPECT_NEAR(curve().model.gain, 1.0, 0.02);
  EXPECT_NEAR(curve().model.tau1, 0.5, 0.02);
  EXPECT_EQ(loop.note().rfind("Model K 1.0", 0), 0u) << loop.note();
  EXPECT_NE(loop.note().find(" from run 2; the open loop with the set in the form"),
            std::string::npos)
      << loop.note();
  EXPECT_FALSE(loop.update()) << "nothing changed, nothing to repaint";
  logic.OnBtnClick(ID_LOOP);
  EXPECT_EQ(form.texts[ID_PANEL_STATUS].find("Loop:"), std::string::npos)
      << "a model: the panel has nothing to say";

  // A new run of another plant gives the new model.
  stepOf({2.0, 0.8, 0.1, 0.0});
  EXPECT_TRUE(loop.update());
  EXPECT_EQ(curve().name, "Run 3");
  EXPECT_NEAR(curve().model.gain, 2.0, 0.04);
  EXPECT_NEAR(curve().model.tau1, 0.8, 0.03);

  // Once the runs are cleared there is no model again.
  logic.OnBtnClick(ID_CLEAR_RUNS);
  EXPECT_TRUE(loop.update());
  EXPECT_TRUE(loop.curves().empty());
}

TEST_F(Loop, FollowsTheFormsBoxesAndRadioButtons) {
  stepOf({1.0, 0.5, 0.1, 0.0});
  ASSERT_TRUE(loop.update());
  ASSERT_EQ(loop.curves().size(), 1u);
  // The set as the board takes it: Tvz on the board's grid of periods.
  regSettings_float typed{};
  UiGetEDITboxes(form, &typed);
  EXPECT_TRUE(sameSettings(curve().set, asSent(typed)));
  EXPECT_EQ(curve().set.iTvz, 0.05078125f);
  EXPECT_TRUE(curve().withoutLoop.empty());

  const struct {
    int id;
    const char* text;
    float regSettings_float::*field;
    float expected;
  } edits[] = {
      {ID_K, "4,5", &regSettings_float::iK, 4.5f},
      {ID_TI, " 0.25 ", &regSettings_float::iTi, 0.25f},
      {ID_TVZ, "0.1", &regSettings_float::iTvz, 0.1015625f},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.text);
    form.texts[e.id] = e.text;
    EXPECT_TRUE(loop.update());
    EXPECT_EQ(curve().set.*e.field, e.expected);
  }
  form.CheckRadioButton(ID_PSD, ID_ONOFF, ID_BPSD);
  logic.OnBtnClick(ID_BPSD);
  EXPECT_TRUE(loop.update());
  EXPECT_EQ(curve().set.iRegul, REGUL_BPSD);
  form.selection = 0;
  EXPECT_TRUE(loop.update());
  EXPECT_EQ(curve().set.iFltr, 0.0f);

  // The open loop drawn is the form's: its margins, under the note.
  TextRecorder c;
  loop.draw(c, kLoopWindowArea);
  EXPECT_TRUE(c.texts.count(loop.note()));
  EXPECT_LT(c.texts.at(loop.note()).bottom, kLoopNoteHeight + 1);
  EXPECT_TRUE(c.hasTextStartingWith("    open loop with K 4.5, Ti 0.25, Td 0.125: "));
  EXPECT_TRUE(c.hasTextStartingWith("PM "));

  EXPECT_TRUE(loop.setView(LoopView::Nyquist));
  EXPECT_FALSE(loop.setView(LoopView::Nyquist));
  EXPECT_EQ(loop.view(), LoopView::Nyquist);
}

// A relay test after the step is an ON-OFF run: the step keeps giving the
// model, and the limit cycle's point is marked on it; an ON-OFF run alone
// is no step to model.
TEST_F(Loop, AnOnOffRunAfterTheStepKeepsItsModelAndMarksItsPoint) {
  stepOf({1.0, 0.5, 0.1, 0.0});
  loaded(REGUL_ONOFF);
  measure(test::relayCycleBuffer({1.0, 0.5, 0.1, 0.0}, kPeriod, 256), 256);
  ASSERT_EQ(logic.panel().runs().runs().size(), 2u);
  const kestrion::Run& relayRun = *logic.panel().runs().latest();
  const RelayAnalysis relay = analyseRelay(relayRun.samples, *relayRun.period);
  ASSERT_EQ(relay.error, RelayError::None);

  ASSERT_TRUE(loop.update());
  ASSERT_EQ(loop.curves().size(), 1u) << loop.note();
  EXPECT_EQ(curve().name, "Run 1");
  EXPECT_NEAR(curve().model.tau1, 0.5, 0.02);
  ASSERT_EQ(curve().relayPoints.size(), 1u);
  EXPECT_EQ(curve().relayPoints[0].frequency, relay.point.frequency);
  EXPECT_EQ(curve().relayPoints[0].gain, relay.point.gain);
  EXPECT_NE(loop.note().find("; 1 relay point"), std::string::npos) << loop.note();

  logic.panel().runs().remove(1);
  EXPECT_TRUE(loop.update());
  EXPECT_EQ(loop.note(), "No model: measure a step first (Get H(t))");
}

// A box the chosen type sends that holds no number: the plant alone, at the
// run's own period, and the reason in the note and the legend.
TEST_F(Loop, AFormThatDoesNotReadDrawsThePlantAloneWithTheReason) {
  stepOf({1.0, 0.5, 0.1, 0.0});
  ASSERT_TRUE(loop.update());
  const regSettings_float runSet = *logic.panel().runs().latest()->settings;
  const struct {
    int id;
    const char* text;
    const char* reason;
  } cases[] = {
      {ID_K, "3x", "K is not a number"},
      {ID_W, "", "W is empty"},
      {ID_TVZ, "fast", "Tvz is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    FakeForm saved = form;
    form.texts[c.id] = c.text;
    EXPECT_TRUE(loop.update());
    ASSERT_EQ(loop.curves().size(), 1u);
    EXPECT_EQ(curve().withoutLoop, c.reason);
    EXPECT_TRUE(sameSettings(curve().set, runSet));
    EXPECT_NE(loop.note().find(std::string("; ") + c.reason + ": the plant alone"),
              std::string::npos)
        << loop.note();
    TextRecorder r;
    loop.draw(r, kLoopWindowArea);
    EXPECT_TRUE(r.texts.count(std::string("    ") + c.reason + ": the plant alone"));
    EXPECT_FALSE(r.hasTextStartingWith("PM "));
    form = saved;
    EXPECT_TRUE(loop.update());
    EXPECT_TRUE(curve().withoutLoop.empty());
  }
  // The hysteresis is not sent with a PSD set: its box does not matter.
  form.texts[ID_HYST] = "?";
  EXPECT_FALSE(loop.update());
}

}  // namespace
}  // namespace kestrion
