// kestrion-cli relay against the emulated board on a pseudo-terminal: the
// point it measures is the known plant's sampled response, and the set in
// force is on the board afterwards whichever way the experiment ends.
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "cli/exit_codes.h"
#include "cli_process.h"
#include "common/sampled_plant.h"
#include "linux/board_thread.h"
#include "model/lag_model.h"
#include "model/run_file.h"
#include "sim/plant.h"

namespace kestrion::test {
namespace {

constexpr double kPi = 3.14159265358979323846;

void expectSameSet(const regSettings_float& a, const regSettings_float& b) {
  EXPECT_EQ(a.iRegul, b.iRegul);
  EXPECT_EQ(a.iW, b.iW);
  EXPECT_EQ(a.iTvz, b.iTvz);
  EXPECT_EQ(a.iK, b.iK);
  EXPECT_EQ(a.iTi, b.iTi);
  EXPECT_EQ(a.iTd, b.iTd);
  EXPECT_EQ(a.iN, b.iN);
  EXPECT_EQ(a.iBeta, b.iBeta);
  EXPECT_EQ(a.iFltr, b.iFltr);
  EXPECT_EQ(a.iAwindup, b.iAwindup);
}

class CliRelay : public CliTest {
 protected:
  void TearDown() override {
    board.stop();
    CliTest::TearDown();
  }
  BoardThread board;
};

TEST_F(CliRelay, MeasuresThePlantsSampledResponseAndPutsTheSetInForceBack) {
  for (const char* hyst : {"0.1", "0.3"}) {
    SCOPED_TRACE(hyst);
    ASSERT_TRUE(board.start(aliasFolder, {}, 8.0));
    const regSettings_float before = board->settings();
    const CliResult r = run({"--port", board->alias(), "--json", "relay", "--hyst", hyst});
    ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
    const auto report = nlohmann::json::parse(r.out);
    const double w = report["point"]["frequency"].get<double>();
    const std::complex<double> g = sampledPlant(sim::PlantModel{}, w, before.iTvz);
    EXPECT_NEAR(report["point"]["gain"].get<double>(), std::abs(g), 0.03 * std::abs(g));
    EXPECT_NEAR(report["point"]["phase"].get<double>(), std::arg(g) * 180 / kPi, 3.0);
    EXPECT_GE(report["cyclesAnalysed"].get<unsigned>(), 2u);
    EXPECT_NEAR(report["ultimate"]["gain"].get<double>(), 1 / std::abs(g), 0.03 / std::abs(g));
    EXPECT_EQ(report["suggestion"]["set"]["type"], "PSD");
    EXPECT_TRUE(report["restored"].get<bool>());
    expectSameSet(board->settings(), before);
  }
}

TEST_F(CliRelay, RefusesWithoutALimitCycleAndStillPutsTheSetBack) {
  ASSERT_TRUE(board.start(aliasFolder, {}, 8.0));
  const regSettings_float before = board->settings();
  const CliResult r = run({"--port", board->alias(), "relay", "--hyst", "1", "--samples", "64"});
  EXPECT_EQ(r.exitCode, cli::kExitTuneFailed) << r.err;
  EXPECT_NE(r.err.find("relay: 2 cycles in 64 samples: raise Tvz or lower the hysteresis."),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
  expectSameSet(board->settings(), before);
}

// An export file of a step of 5 V into `model` from rest, at 1/32 s.
void writeStepExport(const std::string& path, const LagModel& model) {
  std::vector<double> u(200, 5.0);
  u[0] = 0;
  const std::vector<double> y = simulateLagModel(model, 1.0 / 32, 0, u);
  std::ofstream out(path, std::ios::binary);
  out << "#\tExported regulator runtime data\r\n"
         "Sample number\tW (set value)\tU(dac)\tU(regulator)\tY\r\n";
  char row[160];
  for (std::size_t k = 0; k < u.size(); ++k) {
    std::snprintf(row, sizeof row, "%zu.000000\t5.000000\t%.6f\t0.000000\t%.6f\r\n", k, u[k], y[k]);
    out << row;
  }
}

TEST_F(CliRelay, ChecksTheStepModelAgainstThePoint) {
  ASSERT_TRUE(board.start(aliasFolder, {}, 8.0));
  // The step run measured in the same run: the emulator's own plant agrees.
  CliResult r =
      run({"--port", board->alias(), "--json", "measure", "255", "--export", "s.txt", "relay"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  const std::vector<std::string> objects = lines(r.out);
  ASSERT_EQ(objects.size(), 2u) << r.out;
  auto model = nlohmann::json::parse(objects[1]).at("model");
  EXPECT_EQ(model["source"], "the step run");
  EXPECT_NEAR(model["gainDifference"].get<double>(), 0, 3);
  EXPECT_NEAR(model["phaseDifference"].get<double>(), 0, 3);
  EXPECT_FALSE(model["disagrees"].get<bool>());

  // A file of another plant, slower and with twice the gain: flagged.
  writeStepExport(scratch + "/other.txt", {2.0, 0.8, 0.1, 0.0});
  r = run({"--port", board->alias(), "relay", "--model", "other.txt"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  EXPECT_NE(r.out.find("Model from other.txt: K 2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("DISAGREES"), std::string::npos) << r.out;

  // A run file is taken with the model it keeps, as bode takes it: here one
  // of gain 3 that its samples (gain 1) would not give again.
  RunFile kept;
  kept.period = 1.0 / 32;
  std::vector<double> u(200, 5.0);
  u[0] = 0;
  const std::vector<double> y = simulateLagModel({1.0, 0.5, 0.1, 0.0}, 1.0 / 32, 0, u);
  for (unsigned k = 0; k < u.size(); ++k) kept.samples.push_back({k, 5.0, y[k], u[k]});
  kept.requested = 200;
  kept.model = RunModel{{3.0, 0.5, 0.1, 0.0}, 1.0};
  completeRun(kept);
  std::ofstream(scratch + "/kept.kestrion-run.json", std::ios::binary) << runFileText(kept);
  r = run({"--port", board->alias(), "relay", "--model", "kept.kestrion-run.json"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  EXPECT_NE(r.out.find("Model from kept.kestrion-run.json: K 3"), std::string::npos) << r.out;

  // A file that is not there stops the run before the board is touched.
  const regSettings_float before = board->settings();
  r = run({"--port", board->alias(), "relay", "--model", "missing.txt"});
  EXPECT_EQ(r.exitCode, cli::kExitBadInput);
  EXPECT_EQ(r.err.find("ON-OFF"), std::string::npos) << r.err;
  expectSameSet(board->settings(), before);
}

// bode on the file of a step run: the model identified at the set's Tvz,
// the open loop with the set (the power-on set with the settings given),
// the image written in the format its name says.
TEST_F(CliRelay, BodeDrawsTheModelOfEachFileWithTheSetGiven) {
  writeStepExport(scratch + "/a.txt", {1.0, 0.5, 0.1, 0.0});
  const CliResult r = run({"--json", "bode", "a.txt", "K=6", "--out", "loop.svg"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  const auto report = nlohmann::json::parse(r.out);
  EXPECT_EQ(report["set"]["K"], 6);
  EXPECT_EQ(report["set"]["Ti"], 0.5);  // from the power-on set
  const auto& file = report["files"].at(0);
  EXPECT_NEAR(file["model"]["T1"].get<double>(), 0.5, 0.01);
  EXPECT_TRUE(file["robustness"]["stable"].get<bool>());
  const std::string svg = readFile(scratch + "/loop.svg");
  EXPECT_NE(svg.find("<svg"), std::string::npos);

  const CliResult nyquist = run({"bode", "a.txt", "--nyquist", "--out", "n.png"});
  ASSERT_EQ(nyquist.exitCode, cli::kExitOk) << nyquist.err;
  EXPECT_EQ(readFile(scratch + "/n.png").compare(1, 3, "PNG"), 0);
  EXPECT_EQ(run({"bode", "a.txt", "--out", "loop.gif"}).exitCode, cli::kExitUsage);
  EXPECT_EQ(run({"bode", "missing.txt", "--out", "loop.png"}).exitCode, cli::kExitBadInput);
}

// bode on run files: a file that keeps its model is drawn with that model
// as kept (here not the plant its samples show), one without is identified
// from its samples; each says which.
TEST_F(CliRelay, BodeTakesTheModelARunFileKeeps) {
  RunFile file;
  file.period = 1.0 / 32;
  file.requested = 200;
  std::vector<double> u(200, 5.0);
  u[0] = 0;
  const std::vector<double> y = simulateLagModel({1.0, 0.5, 0.1, 0.0}, 1.0 / 32, 0, u);
  for (unsigned k = 0; k < u.size(); ++k) file.samples.push_back({k, 5.0, y[k], u[k]});
  completeRun(file);
  std::ofstream(scratch + "/plain.json") << runFileText(file);
  file.model = RunModel{{2.0, 0.8, 0.2, 0.05}, 1.5};
  std::ofstream(scratch + "/kept.json") << runFileText(file);

  CliResult r = run({"--json", "bode", "kept.json", "plain.json", "--out", "loop.svg"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  const auto files = nlohmann::json::parse(r.out).at("files");
  EXPECT_EQ(files[0]["source"], "run file");
  EXPECT_EQ(files[0]["model"]["K"], 2.0);
  EXPECT_EQ(files[0]["model"]["T1"], 0.8);
  EXPECT_EQ(files[0]["model"]["L"], 0.05);
  EXPECT_EQ(files[1]["source"], "identified");
  EXPECT_NEAR(files[1]["model"]["K"].get<double>(), 1.0, 0.01);
  EXPECT_NEAR(files[1]["model"]["T1"].get<double>(), 0.5, 0.01);

  r = run({"bode", "kept.json", "plain.json", "--out", "loop.png"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  EXPECT_NE(r.out.find("kept.json: model from the run file: Model K 2.00, T1 0.80 s"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("plain.json: identified: Model K 1.00, T1 0.50 s"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("2 models drawn to loop.png"), std::string::npos) << r.out;
}

// measure --repeat: every run's figures and their spread in the measure's
// own object; the emulated board repeats itself exactly, so nothing spreads.
TEST_F(CliRelay, MeasureRepeatGivesEachRunAndTheSpread) {
  const CliResult r = run({"--port", "SIM", "--json", "measure", "60", "--repeat", "3"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  const auto result = nlohmann::json::parse(r.out);
  const auto& repeat = result.at("repeat");
  ASSERT_EQ(repeat.at("runs").size(), 3u);
  EXPECT_EQ(repeat["runs"][2], result["metrics"]) << "the last run is the one exported";
  const double itae = result["metrics"]["itae"].get<double>();
  EXPECT_DOUBLE_EQ(repeat["mean"]["itae"].get<double>(), itae);
  EXPECT_NEAR(repeat["std"]["itae"].get<double>(), 0, 1e-12);
  EXPECT_EQ(repeat["flagged"].size(), 0u);
  EXPECT_NE(r.err.find("measure: run 2 of 3: "), std::string::npos) << r.err;
  EXPECT_EQ(lines(readFile(scratch + "/Ht.txt")).size(), 62u);
}

// Ctrl-C in the middle of the measurement, at a Tvz of 1 s that would take
// it 256 s: it ends there, and the set in force goes back over the protocol
// still busy with the measurement.
TEST_F(CliRelay, CtrlCStopsTheMeasurementAndPutsTheSetBack) {
  ASSERT_TRUE(board.start(aliasFolder));
  ASSERT_EQ(run({"--port", board->alias(), "set", "Tvz=1"}).exitCode, cli::kExitOk);
  const regSettings_float before = board->settings();
  RunOptions interrupt;
  interrupt.interruptAfter = std::chrono::milliseconds(3000);
  interrupt.limit = std::chrono::seconds(30);
  const CliResult r = run({"--port", board->alias(), "relay"}, interrupt);
  EXPECT_EQ(r.exitCode, cli::kExitInterrupted) << r.err;
  EXPECT_NE(r.err.find("the set in force is back on the board"), std::string::npos) << r.err;
  expectSameSet(board->settings(), before);
}

}  // namespace
}  // namespace kestrion::test
