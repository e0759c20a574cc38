// The panel's runs beyond one session: the library's newest runs at start
// (oldest first, a bad file skipped), Open run of a run file and of an
// export file, Put in form, the model kept in the run file and the switch
// that stops keeping runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/disk_run_folder.h"
#include "common/fake_form.h"
#include "common/scripted_chooser.h"
#include "common/temp_dir.h"
#include "common/window_doubles.h"
#include "model/lag_model.h"
#include "model/run_library.h"
#include "ui/layout.h"
#include "ui/step_panel_layout.h"
#include "ui/window_logic.h"

namespace kestrion {
namespace {

using test::CountingBox;
using test::DiscardingChannel;
using test::DiskRunFolder;
using test::FakeForm;
using test::NoTemporaryFiles;
using test::TempDir;

// Stands in for the window around the panel. Time is fixed, so run times and texts repeat exactly:
// the local time text is the same instant as the starting clock and ignores its argument. Only
// runsChanged is counted, which lets a test tell one notice for a whole batch from one per run, or
// from none.
struct Host : PanelHost {
  std::string absolutePath(const char* name) override { return name; }
  int64_t wallClockMs() override { return clock; }
  std::string clockText(int64_t ms) override { return std::to_string(ms); }
  std::string localTimeText(int64_t) override { return "2026-12-21T22:05:13+01:00"; }
  void runsChanged() override { ++runsChanges; }
  void showRuns() override {}
  void showLoop() override {}
  void plotChanged() override {}
  FileChooser& fileChooser() override { return chooser; }
  std::vector<FileType> plotTypes() override { return {{"PNG image", ".png"}}; }
  bool savePlot(const char*, std::string*) override { return false; }
  test::ScriptedChooser chooser;
  int64_t clock = 1797887113000;
  int runsChanges = 0;
};

// A PSD set in which only K varies, so K can serve as a label that tells runs apart after a save
// and reload. Fields not assigned here stay zero.
regSettings_float psd(float k) {
  regSettings_float s{};
  s.iRegul = REGUL_PSD;
  s.iW = 1;
  s.iTvz = 0.05f;
  s.iK = k;
  s.iTi = 0.5f;
  s.iN = 4;
  s.iBeta = 1;
  return s;
}

// The emulated board's plant, 1/((0.5 s + 1)(0.1 s + 1)), after a 2 V
// actuator step, sampled every 0.05 s: a run the plant can be identified from.
std::vector<StepSample> plantStep(unsigned count) {
  LagModelSimulator plant(LagModel{1.0, 0.5, 0.1, 0.0}, 0.05, 0.0);
  std::vector<StepSample> samples;
  for (unsigned k = 0; k < count; ++k) {
    // Sample 0 holds the actuator at 0 so that the change to 2 V lies inside the record; a record
    // whose actuator does not move cannot be identified.
    const double u = k == 0 ? 0.0 : 2.0;
    // The output is recorded before the plant is stepped, so sample 1 already shows u = 2 while
    // its y still comes from u = 0. Stepping first would shift the response one period earlier.
    samples.push_back({k, 2.0, plant.output(), u});
    plant.step(u);
  }
  return samples;
}

RunFile runAt(std::int64_t ms, float k) {
  RunFile run;
  run.host = "kestrion test";
  run.port = "SIM";
  run.takenAtMs = ms;
  run.settings = psd(k);
  run.period = 0.05;
  run.requested = 20;
  run.samples = plantStep(20);
  completeRun(run);
  return run;
}

// Members are built in the order declared and destroyed in reverse. The folder needs dir's path
// and the library needs the folder, and logic comes last because it is built on the form, channel,
// box and files and is given pointers to host and, in some tests, library. Keep it last when
// adding members.
class PanelRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here also skips the test body, so no test runs without its directory.
    ASSERT_TRUE(dir.made());
    logic.panel().setHost(&host);
    // The opened message carries no port name, so the name has to be given before it is posted.
    logic.panel().status.portRequested("SIM");
    logic.onPosted(Message{MSG_PORT_OPENED, 0, 0});
  }
  StepPanel& panel() { return logic.panel(); }
  std::string status() {
    // The panel is refreshed first so that the text read is its present message, not one written
    // earlier.
    logic.panel().refresh();
    return form.texts[ID_PANEL_STATUS];
  }
  // A measurement of `samples` through the window logic, as the board sends it.
  void measure(const std::vector<StepSample>& samples) {
    // The count goes into the box before the click, since the click is what asks for the
    // measurement; the record is posted only after that, as an answer to it.
    form.texts[ID_SAMPLES] = std::to_string(samples.size());
    logic.OnBtnClick(ID_GET_HT);
    // The block comes from calloc, is zero beyond the given samples and is not freed here once its
    // address is posted. Samples are placed by their number, which must therefore be below
    // MEAS_BUFF_LEN.
    auto* buffer = static_cast<MeasData*>(std::calloc(MEAS_BUFF_LEN, sizeof(MeasData)));
    for (const StepSample& s : samples) {
      const auto counts = [](double v) {
        // Outputs and actuator values are centred on 2047 with 170 counts to the volt, so 2 V
        // becomes 2387; the set point below has no offset, so 2 V becomes 340. Rounding to whole
        // counts costs up to about 0.003 V, which the tests' tolerances have to allow for.
        return static_cast<uint16_t>(std::lround(2047 + 170 * v));
      };
      buffer[s.number] = MeasData{counts(s.y), static_cast<uint8_t>(s.number),
                                  counts(s.u), static_cast<int16_t>(std::lround(170 * s.w)),
                                  false,       true};
    }
    logic.onPosted(Message{MSG_MEAS_HT, reinterpret_cast<uintptr_t>(buffer), 0});
  }
  // Posts a heap copy of the set as if it had been read from the board. Call it before measure
  // when the run needs a known set and period.
  void settingsLoaded(const regSettings_float& s) {
    auto* record = static_cast<regSettings_float*>(std::calloc(1, sizeof(regSettings_float)));
    *record = s;
    logic.onPosted(Message{MSG_REG_GET, 0, reinterpret_cast<uintptr_t>(record)});
  }

  TempDir dir{"panelruns"};
  DiskRunFolder folder{dir.path() / "runs"};
  RunLibrary library{folder};
  FakeForm form;
  DiscardingChannel channel;
  CountingBox box;
  NoTemporaryFiles files{true};
  Host host;
  MainWindowLogic logic{form, channel, box, files};
};

TEST_F(PanelRuns, StartHoldsTheLibrarysNewestRunsOldestFirstABadFileSkipped) {
  const std::int64_t base = 1797887113000;
  // Twelve runs, K 1 to 12 a second apart, saved out of time order.
  for (int i : {5, 1, 12, 3, 2, 4, 6, 11, 7, 8, 10, 9})
    ASSERT_TRUE(library.save(runAt(base + i * 1000, static_cast<float>(i))).ok);
  // The newest but one is damaged: its place goes to the ninth newest.
  const std::string damaged = library.newest(2)[1];
  { std::ofstream(library.pathOf(damaged), std::ios::trunc) << "{\"format\": \"kestrion-run 1\""; }
  panel().keepRunsIn(&library, "kestrion test");
  EXPECT_EQ(panel().reopenLibrary(), kRunHistoryCapacity);
  const auto& runs = panel().runs().runs();
  ASSERT_EQ(runs.size(), kRunHistoryCapacity);
  std::vector<float> ks;
  for (const kestrion::Run& run : runs) {
    ASSERT_TRUE(run.settings);
    ks.push_back(run.settings->iK);
  }
  // The eight newest would be K 5 to 12. K 11 does not load, so K 4 moves up to fill the history,
  // and K 1 to 3 stay out.
  EXPECT_EQ(ks, (std::vector<float>{4, 5, 6, 7, 8, 9, 10, 12}));
  EXPECT_EQ(runs.back().takenAtMs, base + 12000);
  EXPECT_EQ(runs.back().file, library.newest(1)[0]);
  ASSERT_TRUE(runs.back().period);
  EXPECT_DOUBLE_EQ(*runs.back().period, 0.05);
  // Eight runs were added, but the host is told once.
  EXPECT_EQ(host.runsChanges, 1);
  // The overlay shows them once it is switched on.
  form.checked[ID_OVERLAY_RUNS] = true;
  // Calling the handler does not tick the box, so its checked state is set by hand first.
  logic.OnBtnClick(ID_OVERLAY_RUNS);
  EXPECT_EQ(logic.graph.layers.runs.size(), kRunHistoryCapacity);
}

// Nothing was added, so the host must not be told of a change either.
TEST_F(PanelRuns, AnEmptyOrMissingLibraryGivesNoRuns) {
  panel().keepRunsIn(&library, "kestrion test");
  EXPECT_EQ(panel().reopenLibrary(), 0u);
  EXPECT_TRUE(panel().runs().runs().empty());
  EXPECT_EQ(host.runsChanges, 0);
}

TEST_F(PanelRuns, OpenRunReadsARunFileWithItsSetPeriodAndModel) {
  RunFile saved = runAt(1797887113000, 3.5f);
  saved.model = RunModel{LagModel{1.0, 0.5, 0.1, 0.0}, 0.3};
  const std::string path = (dir.path() / "kept.json").string();
  { std::ofstream(path) << runFileText(saved); }
  // The stream above is a temporary, closed and flushed at the end of its statement, so the whole
  // file is on disk before it is opened here. The empty Tvz text leaves the period to the file.
  ASSERT_TRUE(panel().openRun(path, "", files));
  ASSERT_EQ(panel().runs().runs().size(), 1u);
  const kestrion::Run& run = panel().runs().runs().back();
  ASSERT_TRUE(run.settings);
  EXPECT_FLOAT_EQ(run.settings->iK, 3.5f);
  ASSERT_TRUE(run.period);
  EXPECT_DOUBLE_EQ(*run.period, 0.05);
  ASSERT_TRUE(run.model);
  // The 0.3 was put in by hand, so reading it back shows that the file's model is used and not a
  // fresh identification.
  EXPECT_DOUBLE_EQ(run.model->fitErrorPercent, 0.3);
  EXPECT_TRUE(run.robustness) << "the set on the file's model";
  EXPECT_FALSE(run.metrics.timesInSamples);
  // A run opened by path keeps the whole path, while one from the library keeps the name that
  // newest gives.
  EXPECT_EQ(run.file, path);
  EXPECT_EQ(status(), "Opened run 1 from " + path);
  EXPECT_EQ(host.runsChanges, 1);
}

TEST_F(PanelRuns, OpenRunReadsAnExportFileWithTheTvzBoxOrInSamples) {
  // An export of a measurement, as Export trace writes it.
  measure(plantStep(30));
  const std::string path = (dir.path() / "Ht.txt").string();
  form.texts[ID_FILE_NAME] = path;
  logic.OnBtnClick(ID_EXPORT);
  // Clearing leaves only opened runs in the list. The measured run was number 1, so the next one
  // is number 2.
  panel().runs().clear();

  ASSERT_TRUE(panel().openRun(path, "", files));
  const kestrion::Run& inSamples = panel().runs().runs().back();
  EXPECT_FALSE(inSamples.period);
  EXPECT_TRUE(inSamples.metrics.timesInSamples);
  EXPECT_FALSE(inSamples.settings) << "an export keeps no set";
  EXPECT_EQ(inSamples.samples.size(), 30u);
  EXPECT_NEAR(inSamples.samples[29].y, plantStep(30)[29].y, 0.01);
  EXPECT_EQ(status(), "Opened run 2 from " + path + ": no Tvz in the file, times in samples")
      << "numbers go on after Clear runs";

  // Spaces around the number and a decimal comma are accepted.
  ASSERT_TRUE(panel().openRun(path, " 0,05 ", files));
  const kestrion::Run& inSeconds = panel().runs().runs().back();
  ASSERT_TRUE(inSeconds.period);
  EXPECT_FLOAT_EQ(static_cast<float>(*inSeconds.period), 0.05f);
  EXPECT_FALSE(inSeconds.metrics.timesInSamples);
  ASSERT_TRUE(inSeconds.metrics.riseTime);
  // Both runs hold the same samples, so their times differ only by the period: 10 samples would be
  // 0.5 s.
  EXPECT_NEAR(*inSeconds.metrics.riseTime, *inSamples.metrics.riseTime * 0.05, 1e-6);

  // A word, zero, a negative number and a number with a unit are each refused before a run is
  // added, so the list still holds two runs afterwards.
  for (const char* bad : {"fast", "0", "-1", "0.05s"}) {
    EXPECT_FALSE(panel().openRun(path, bad, files)) << bad;
    EXPECT_EQ(status(), std::string("Open run: Tvz \"") + bad + "\" is no time in seconds");
  }
  EXPECT_EQ(panel().runs().runs().size(), 2u);
}

TEST_F(PanelRuns, OpenRunSaysWhyAFileIsNotARun) {
  const std::string missing = (dir.path() / "none.json").string();
  EXPECT_FALSE(panel().openRun(missing, "", files));
  // rfind from position 0 tests for a prefix: the path must be named, while the wording of the
  // reason after it is left open.
  EXPECT_EQ(status().rfind("Open run: " + missing + ": ", 0), 0u) << status();
  const std::string junk = (dir.path() / "junk.txt").string();
  { std::ofstream(junk) << "not an export\n"; }
  EXPECT_FALSE(panel().openRun(junk, "", files));
  EXPECT_EQ(status().rfind("Open run: " + junk + ":", 0), 0u) << status();
  EXPECT_TRUE(panel().runs().runs().empty());
  EXPECT_EQ(host.runsChanges, 0);
}

TEST_F(PanelRuns, PutInFormFillsTheBoxesAndSendsNothing) {
  RunFile saved = runAt(1797887113000, 2.75f);
  saved.settings->iRegul = REGUL_BPSD;
  saved.settings->iFltr = 3;
  const std::string path = (dir.path() / "kept.json").string();
  { std::ofstream(path) << runFileText(saved); }
  ASSERT_TRUE(panel().openRun(path, "", files));
  // Counted after the opening, so that only posts made by putInForm would show.
  const int posts = channel.posts;
  form.checked[ID_PSD] = true;
  ASSERT_TRUE(panel().putInForm(1));
  EXPECT_EQ(channel.posts, posts) << "nothing goes to the board";
  EXPECT_EQ(form.texts[ID_K], "2.75");
  EXPECT_EQ(form.texts[ID_TI], "0.5");
  // 0.05 has no exact float value, yet the box must show the short decimal and not the stored
  // digits.
  EXPECT_EQ(form.texts[ID_TVZ], "0.05");
  EXPECT_TRUE(form.checked[ID_BPSD]);
  EXPECT_FALSE(form.checked[ID_PSD]);
  EXPECT_EQ(form.selection, 3);
  EXPECT_EQ(status(), "Run 1's set is in the form, unsent");

  ASSERT_TRUE(panel().openRun((dir.path() / "kept.json").string(), "", files));
  RunFile unknown = saved;
  unknown.settings.reset();
  { std::ofstream(path, std::ios::trunc) << runFileText(unknown); }
  // This is the third run opened, after the same file twice, so it is run 3: putInForm takes a
  // run's number, not its place in the list.
  ASSERT_TRUE(panel().openRun(path, "", files));
  form.texts[ID_K] = "9";
  EXPECT_FALSE(panel().putInForm(3));
  EXPECT_EQ(form.texts[ID_K], "9") << "the form as it was";
  EXPECT_EQ(status(), "Run 3 has no known set to put in the form");
  // A number that no run has is refused too.
  EXPECT_FALSE(panel().putInForm(99));
}

TEST_F(PanelRuns, AWindowRunKeepsItsIdentifiedModelInTheRunFile) {
  panel().keepRunsIn(&library, "kestrion test");
  settingsLoaded(psd(1));
  // 80 samples at 0.05 s cover nearly 4 s, about eight times the larger lag, so the response
  // settles within the record.
  measure(plantStep(80));
  ASSERT_EQ(panel().runs().runs().size(), 1u);
  const kestrion::Run& run = panel().runs().runs().back();
  ASSERT_TRUE(run.model) << "identified as the run was added";
  EXPECT_NEAR(run.model->model.gain, 1.0, 0.05);
  const std::vector<std::string> names = library.newest(8);
  ASSERT_EQ(names.size(), 1u);
  RunFile kept;
  ASSERT_EQ(library.load(names[0], kept), RunFileError::Ok);
  ASSERT_TRUE(kept.model);
  // Compared as doubles, so the file's text must keep enough digits to give back the same model.
  EXPECT_DOUBLE_EQ(kept.model->model.gain, run.model->model.gain);
  EXPECT_DOUBLE_EQ(kept.model->model.tau1, run.model->model.tau1);
}

TEST_F(PanelRuns, WithKeepingOffNoRunGoesToTheLibrary) {
  panel().keepRunsIn(&library, "kestrion test");
  // The switches are read, changed and put back as a whole, so those not touched here keep their
  // values.
  PanelSwitches switches = panel().switches();
  EXPECT_TRUE(switches.keepRuns) << "kept by default";
  switches.keepRuns = false;
  switches.overlay = true;
  panel().setSwitches(switches);
  EXPECT_TRUE(form.checked[ID_OVERLAY_RUNS]) << "the check box follows";
  EXPECT_FALSE(form.checked[ID_SCALE]);
  EXPECT_TRUE(logic.graph.layers.overlay);
  measure(plantStep(10));
  EXPECT_EQ(panel().runs().runs().size(), 1u) << "the session still has it";
  EXPECT_TRUE(library.newest(8).empty());
  panel().setKeepingRuns(true);
  measure(plantStep(10));
  // One file, not two: switching keeping on again saves later runs but not the one taken while it
  // was off.
  EXPECT_EQ(library.newest(8).size(), 1u);
}

}  // namespace
}  // namespace kestrion
