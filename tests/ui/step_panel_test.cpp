// The panel's numbers and runs through the window logic: what a measurement
// puts on its two lines, how unknowns and unknown periods read, and how the
// buttons change the history.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "common/fake_form.h"
#include "common/plant_step.h"
#include "common/scripted_chooser.h"
#include "common/window_doubles.h"
#include "model/identification.h"
#include "model/lag_model.h"
#include "model/metrics_text.h"
#include "model/run_file.h"
#include "ui/layout.h"
#include "ui/step_panel_layout.h"
#include "ui/window_logic.h"

namespace kestrion {
namespace {

using test::CountingBox;
using test::DiscardingChannel;
using test::FakeForm;
using test::NoTemporaryFiles;

struct CountingHost : PanelHost {
  std::string absolutePath(const char* name) override { return name; }
  int64_t wallClockMs() override { return clock; }
  std::string clockText(int64_t ms) override { return "t" + std::to_string(ms); }
  std::string localTimeText(int64_t) override { return "2026-12-21T22:05:13+01:00"; }
  void runsChanged() override { ++runsChanges; }
  void showRuns() override { ++runsShown; }
  void showLoop() override { ++loopShown; }
  void plotChanged() override { ++plotChanges; }
  FileChooser& fileChooser() override { return chooser; }
  std::vector<FileType> plotTypes() override { return {{"PNG image", ".png"}}; }
  bool savePlot(const char* path, std::string* written) override {
    saved.push_back(path);
    *written = path;
    return saveWorks;
  }
  std::vector<std::string> saved;
  bool saveWorks = true;
  test::ScriptedChooser chooser;
  int64_t clock = 1000;
  int runsChanges = 0, runsShown = 0, loopShown = 0, plotChanges = 0;
};

// ADC counts of a first-order step from 0 V to 1 V: 170 counts a volt around
// mid-scale, y(k) = 1 − 0.5^k.
uint16_t firstOrderCounts(unsigned k) {
  return static_cast<uint16_t>(std::lround(2047 + 170 * (1 - std::pow(0.5, k))));
}

class Panel : public ::testing::Test {
 protected:
  void SetUp() override {
    logic.panel().setHost(&host);
    logic.panel().status.portRequested("SIM");
    logic.onPosted(Message{MSG_PORT_OPENED, 0, 0});
  }
  std::string line(int id) { return form.texts[id]; }
  void measure(unsigned samples) {
    form.texts[ID_SAMPLES] = std::to_string(samples);
    logic.OnBtnClick(ID_GET_HT);
  }
  // Posts the buffer with samples 0..count-1 of the first-order step, W 1 V.
  void stream(unsigned count, unsigned skip = 999) {
    auto* buffer = static_cast<MeasData*>(std::calloc(MEAS_BUFF_LEN, sizeof(MeasData)));
    for (unsigned k = 0; k < count; ++k) {
      if (k == skip) continue;
      buffer[k] = MeasData{firstOrderCounts(k), static_cast<uint8_t>(k), 2047, 170, false, true};
    }
    logic.onPosted(Message{MSG_MEAS_HT, reinterpret_cast<uintptr_t>(buffer), 0});
  }
  void settings(unsigned id, float tvz) {
    auto* record = static_cast<regSettings_float*>(std::calloc(1, sizeof(regSettings_float)));
    record->iRegul = REGUL_PSD;
    record->iTvz = tvz;
    record->iW = 2;
    record->iK = 3;
    logic.onPosted(Message{id, 0, reinterpret_cast<uintptr_t>(record)});
  }

  FakeForm form;
  DiscardingChannel channel;
  CountingBox box;
  NoTemporaryFiles files;
  CountingHost host;
  MainWindowLogic logic{form, channel, box, files};
};

// The step in counts: 0, 85, 128, 149, 159, 165, 167, 169, 169, 170, 170 ...
// (yf 170, W 170). Rise: 17 counts between samples 0 and 1 at 0.2, 153
// between 3 (149) and 4 (159) at 3.4: 3.2 samples. Settling: the band is
// 3.4 counts; sample 5 lies 5 counts off, 6 lies 3: the trace re-enters at
// 5 + (5 − 3.4)/(5 − 3) = 5.8. IAE: the errors 170 + 85 + 42 + 21 + 11 + 5
// + 3 + 1 + 1 = 339 counts, 1.994 V·samples.
TEST_F(Panel, TimesAreInSamplesWithTheHintUntilASetIsKnown) {
  measure(20);
  stream(20);
  EXPECT_EQ(line(ID_PANEL_METRICS), "Rise 3.2   Overshoot 0.0 %   Settling 5.8   Error 0.00 V");
  EXPECT_EQ(line(ID_PANEL_DETAIL),
            "IAE 1.994   20 of 20 samples   Load regulator for times in seconds");
}

TEST_F(Panel, TheSetLastLoadedGivesTimesInSeconds) {
  settings(MSG_REG_GET, 0.5f);
  measure(20);
  stream(20);
  EXPECT_EQ(line(ID_PANEL_METRICS),
            "Rise 1.60 s   Overshoot 0.0 %   Settling 2.90 s   Error 0.00 V");
  EXPECT_EQ(line(ID_PANEL_DETAIL), "IAE 0.997 V\u00b7s   20 of 20 samples");
}

TEST_F(Panel, AFlatTraceShowsEveryMetricUnknown) {
  measure(5);
  auto* buffer = static_cast<MeasData*>(std::calloc(MEAS_BUFF_LEN, sizeof(MeasData)));
  for (unsigned k = 0; k < 5; ++k)
    buffer[k] = MeasData{2047, static_cast<uint8_t>(k), 2047, 0, false, true};
  logic.onPosted(Message{MSG_MEAS_HT, reinterpret_cast<uintptr_t>(buffer), 0});
  EXPECT_EQ(line(ID_PANEL_METRICS),
            "Rise \u2014   Overshoot \u2014   Settling \u2014   Error \u2014");
  EXPECT_EQ(line(ID_PANEL_DETAIL),
            "IAE \u2014   5 of 5 samples   Load regulator for times in seconds");
}

TEST_F(Panel, EveryCompletedMeasurementBecomesARunWithTheSetInForce) {
  settings(MSG_REG_SET, 0.25f);
  measure(10);
  stream(5);
  EXPECT_TRUE(logic.panel().runs().runs().empty()) << "not yet complete";
  stream(10);
  ASSERT_EQ(logic.panel().runs().runs().size(), 1u);
  const kestrion::Run& run = logic.panel().runs().runs().back();
  EXPECT_EQ(run.samples.size(), 10u);
  ASSERT_TRUE(run.settings.has_value());
  EXPECT_FLOAT_EQ(run.settings->iTvz, 0.25f);
  EXPECT_EQ(run.takenAtMs, 1000);
  EXPECT_EQ(host.runsChanges, 1);
  stream(10);  // the end marker's post repeats the last buffer
  logic.onPosted(Message{MSG_PROTO_IDLE, 0x60, 0});
  EXPECT_EQ(logic.panel().runs().runs().size(), 1u) << "one measurement, one run";

  measure(10);
  stream(10, 4);
  logic.onPosted(Message{MSG_PROTO_IDLE, 0x60, 0});
  ASSERT_EQ(logic.panel().runs().runs().size(), 2u) << "a run with a sample missing counts too";
  EXPECT_EQ(logic.panel().runs().runs().back().metrics.missingIds, std::vector<unsigned>{4});
}

// While the board streams, a buffer changes no panel line: its count and
// numbers show at the next tick. The buffer that completes the measurement,
// or the end marker of a cut one, shows the final figures at once.
TEST_F(Panel, BuffersShowAtTheTickAndTheEndShowsAtOnce) {
  measure(20);
  const std::map<int, std::string> sent = form.texts;
  stream(5);
  stream(12);
  EXPECT_EQ(form.texts, sent) << "no line written for a buffer mid-stream";
  logic.onTick(250);
  EXPECT_EQ(line(ID_PANEL_STATUS), "Measurement: 12 of 20 samples");
  EXPECT_EQ(line(ID_PANEL_DETAIL),
            "IAE 1.994   12 of 20 samples   Load regulator for times in seconds");
  for (unsigned count = 13; count < 20; ++count) stream(count);
  EXPECT_EQ(line(ID_PANEL_STATUS), "Measurement: 12 of 20 samples");
  stream(20);
  EXPECT_EQ(line(ID_PANEL_STATUS), "Measurement: 20 of 20 samples");
  EXPECT_EQ(line(ID_PANEL_METRICS), "Rise 3.2   Overshoot 0.0 %   Settling 5.8   Error 0.00 V");
  EXPECT_EQ(line(ID_PANEL_DETAIL),
            "IAE 1.994   20 of 20 samples   Load regulator for times in seconds");

  measure(20);
  stream(10);
  logic.onPosted(Message{MSG_PROTO_IDLE, 0x60, 0});  // the board ended early
  EXPECT_EQ(line(ID_PANEL_STATUS),
            "Measurement: 10 of 20 samples (10 missing, the first is sample 10)");
  EXPECT_EQ(line(ID_PANEL_DETAIL).rfind("IAE 1.994   10 of 20 samples", 0), 0u)
      << line(ID_PANEL_DETAIL);
}

TEST_F(Panel, ButtonsToggleLayersClearRunsAndOpenTheRunsWindow) {
  measure(3);
  stream(3);
  ASSERT_EQ(logic.panel().runs().runs().size(), 1u);
  form.checked[ID_OVERLAY_RUNS] = true;
  logic.OnBtnClick(ID_OVERLAY_RUNS);
  EXPECT_TRUE(logic.panel().overlayOn());
  form.checked[ID_SCALE] = true;
  logic.OnBtnClick(ID_SCALE);
  EXPECT_TRUE(logic.panel().scaleOn());
  EXPECT_EQ(host.plotChanges, 2);
  logic.OnBtnClick(ID_RUNS);
  EXPECT_EQ(host.runsShown, 1);
  logic.OnBtnClick(ID_CLEAR_RUNS);
  EXPECT_TRUE(logic.panel().runs().runs().empty());
  EXPECT_EQ(line(ID_PANEL_STATUS), "Runs cleared");
}

TEST_F(Panel, SuggestFillsTheFormFromTheLatestRunAndSendsNothing) {
  logic.OnBtnClick(ID_SUGGEST);
  EXPECT_EQ(line(ID_PANEL_STATUS), "Suggest: measure a step first (Get H(t))");

  settings(MSG_REG_GET, 0.05f);
  measure(20);
  stream(20);  // the actuator never moves: nothing to identify
  logic.OnBtnClick(ID_SUGGEST);
  EXPECT_EQ(line(ID_PANEL_STATUS),
            std::string("Suggest: ") + identifyErrorText(IdentifyError::NoActuatorChange));

  // The emulated board's plant, 1/((0.5 s + 1)(0.1 s + 1)), after a 2 V
  // actuator step, sampled every 0.05 s.
  measure(80);
  MeasData* buffer = test::plantStepBuffer(LagModel{1.0, 0.5, 0.1, 0.0}, 0.05, 80);
  logic.onPosted(Message{MSG_MEAS_HT, reinterpret_cast<uintptr_t>(buffer), 0});
  ASSERT_EQ(logic.panel().runs().runs().size(), 2u);
  form.texts[ID_K] = "";
  const int postsBefore = channel.posts;
  logic.OnBtnClick(ID_SUGGEST);
  EXPECT_EQ(channel.posts, postsBefore) << "nothing goes to the board";
  EXPECT_EQ(line(ID_PANEL_STATUS).find("\u2014"), std::string::npos) << "a predicted rise";
  EXPECT_EQ(line(ID_PANEL_STATUS).rfind("Model K 1.0", 0), 0u) << line(ID_PANEL_STATUS);
  EXPECT_NE(line(ID_PANEL_STATUS).find("In the form"), std::string::npos);
  EXPECT_FALSE(form.texts[ID_K].empty()) << "the form holds the suggested set";
  // The same gains with the derivative on the output do better on this
  // plant than PSD's kick on the W step: BPSD is what the form gets.
  EXPECT_TRUE(form.checked[ID_BPSD]);
  EXPECT_NE(line(ID_PANEL_STATUS).find("BPSD predicted"), std::string::npos);
  EXPECT_EQ(form.texts[ID_TVZ], "0.0507812") << "the run's own period, as the board runs it";
  EXPECT_FALSE(logic.panel().prediction().empty());
}

// A relay test or an ON-OFF run after the step holds a limit cycle: Suggest
// goes back to the step. A trace opened from an export file has the Tvz
// box's period and no set: the set in force gives W and Tvz, and without
// one Suggest says so.
TEST_F(Panel, SuggestUsesTheLatestStepRunAndTheSetInForceForAnOpenedTrace) {
  RunFile opened;
  opened.period = 0.05;
  for (unsigned k = 0; k < 80; ++k) {
    // The actuator steps by 2 V at sample 1; a first-order lag of 0.5 s.
    const double u = k == 0 ? 0.0 : 2.0;
    opened.samples.push_back(StepSample{k, 2.0, u * (1 - std::exp(-0.05 * k / 0.5)), u});
  }
  logic.panel().runs().addRead(opened, "/data/Ht.txt");
  logic.OnBtnClick(ID_SUGGEST);
  EXPECT_EQ(line(ID_PANEL_STATUS),
            "Suggest: the run's set is not known; Load regulator reads the board's");

  settings(MSG_REG_GET, 0.05f);
  logic.OnBtnClick(ID_SUGGEST);
  const std::string fromTheStep = line(ID_PANEL_STATUS);
  EXPECT_EQ(fromTheStep.rfind("Model K 0.99", 0), 0u) << fromTheStep;
  EXPECT_NE(fromTheStep.find("In the form"), std::string::npos);
  EXPECT_EQ(form.texts[ID_TVZ], "0.0507812") << "the set in force's period";

  RunFile onOff = opened;
  onOff.settings = regSettings_float{};
  onOff.settings->iRegul = REGUL_ONOFF;
  onOff.settings->iTvz = 0.05f;
  for (unsigned k = 0; k < 80; ++k) onOff.samples[k].u = k % 10 < 5 ? 12.0 : -12.0;
  logic.panel().runs().addRead(onOff, "");
  form.texts[ID_K] = "";
  logic.OnBtnClick(ID_SUGGEST);
  EXPECT_EQ(line(ID_PANEL_STATUS), fromTheStep) << "the step run's model and set again";
  EXPECT_FALSE(form.texts[ID_K].empty());
}

TEST(MetricsText, FixedPointWithoutLocaleAndUnknownAsADash) {
  EXPECT_EQ(fixedText(0.754, 2), "0.75");
  EXPECT_EQ(fixedText(-0.004, 2), "0.00") << "no minus on a zero";
  EXPECT_EQ(fixedText(-1.25, 1), "-1.3");
  EXPECT_EQ(fixedText(12.0, 0), "12");
  EXPECT_EQ(fixedText(std::nullopt, 2), "\u2014");
  EXPECT_EQ(fixedText(NAN, 2), "\u2014");
  EXPECT_EQ(fixedText(1e300, 2), "\u2014");
}

// What the panel says of a run it cannot read final figures from, and of
// noise worth mentioning.
TEST(MetricsText, ThePanelSaysWhenARunHasNotSettledOscillatesOrIsNoisy) {
  StepMetrics rising;
  rising.timesInSamples = false;
  rising.stepDefined = true;
  rising.step = 3.3;
  rising.riseTime = 0.12;
  rising.duration = 0.3125;
  rising.noise = 0.002;
  EXPECT_EQ(metricsLine(rising), "Rise 0.12 s   Not settled in 0.31 s: measure longer");

  StepMetrics cycling = rising;
  cycling.oscillation = Oscillation{0.834, 0.4125, 17, 5.0};
  cycling.noise = 0.6;  // the cycle's own swing
  EXPECT_EQ(metricsLine(cycling), "Oscillating: \u00b10.83 V, period 0.41 s");
  cycling.iae = 4.1;
  EXPECT_EQ(detailLine(cycling), "IAE 4.100 V\u00b7s   0 of 0 samples");

  StepMetrics noisy = rising;
  noisy.settled = true;
  noisy.step = 5.0;
  noisy.noise = 0.06;  // above 1 % of the step: 0.05
  noisy.iae = 1.0;
  EXPECT_EQ(detailLine(noisy), "IAE 1.000 V\u00b7s   0 of 0 samples   Noise 0.060 V");
  noisy.noise = 0.04;
  EXPECT_EQ(detailLine(noisy), "IAE 1.000 V\u00b7s   0 of 0 samples");
}

TEST(MetricsText, TheCursorLineGivesTimeInSecondsOnlyWithAPeriod) {
  EXPECT_EQ(cursorLine(37, 5, 4.98f, -1.5f, 0.03125),
            "Sample 37:   t 1.156 s   W 5.00 V   Y 4.98 V   U -1.50 V");
  EXPECT_EQ(cursorLine(37, 5, 4.98f, 0, std::nullopt),
            "Sample 37   W 5.00 V   Y 4.98 V   U 0.00 V");
}

TEST(MetricsText, RobustnessNamesEachMarginAndTheUnboundedOnes) {
  Robustness r;
  r.stable = true;
  r.ms = 1.524;
  r.mt = 1.08;
  r.gainMarginDb = 9.84;
  r.phaseMarginDeg = 53.6;
  r.delayMargin = 0.0512;
  EXPECT_EQ(robustnessText(r), "Ms 1.52, Mt 1.08, GM 9.8 dB, PM 54\u00b0, DM 0.051 s");
  r.gainMarginDb.reset();
  r.phaseMarginDeg.reset();
  r.delayMargin.reset();
  EXPECT_EQ(robustnessText(r), "Ms 1.52, Mt 1.08, GM \u221e, PM \u221e, DM \u221e");
  r.stable = false;
  EXPECT_EQ(robustnessText(r), "unstable loop, Ms 1.52");
}

}  // namespace
}  // namespace kestrion
