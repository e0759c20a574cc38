// kestrion-cli relay against the emulated board on a pseudo-terminal: the
// point it measures is the known plant's sampled response, and the set in
// force is on the board afterwards whichever way the experiment ends.
#include <cmath>
#include <complex>
#include <nlohmann/json.hpp>

#include "cli/exit_codes.h"
#include "cli_process.h"
#include "linux/board_thread.h"
#include "sim/plant.h"

namespace kestrion::test {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The emulator's plant as the board's loop samples it: the two lags behind
// a zero-order hold, Y(k + 1) answering U(k), at z = e^(j w T). By partial
// fractions each lag 1/(tau s + 1) becomes (1 - a) / (z - a), a = e^(-T/tau).
std::complex<double> sampledPlant(const sim::PlantModel& p, double w, double period) {
  const std::complex<double> z = std::polar(1.0, w * period);
  const auto lag = [&](double tau) {
    const double a = std::exp(-period / tau);
    return (1 - a) / (z - a);
  };
  return p.gain * (p.tau1 * lag(p.tau1) - p.tau2 * lag(p.tau2)) / (p.tau1 - p.tau2);
}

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
