// kestrion-cli as a script runs it, against the built-in SIM board, and its
// refusals of bad command lines, unknown ports and failed opens.
#include <nlohmann/json.hpp>
#include <regex>

#include "cli/exit_codes.h"
#include "cli_process.h"

namespace kestrion::test {
namespace {

using cli::kExitExportFailed;
using cli::kExitOk;
using cli::kExitOpenFailed;
using cli::kExitUnknownPort;
using cli::kExitUsage;

const char* const kExampleSet[] = {"set",    "W=1",       "Tvz=0.1",  "type=PSD",
                                   "K=1.5",  "Ti=2",      "Td=0.5",   "N=10",
                                   "Beta=1", "Awindup=0", "filter=2", "Hyst=0.5"};
// As sent: a PSD image carries Ti, not the hysteresis, which reads 0.
const char* const kExampleJson =
    R"({"W":1,"Tvz":0.1015625,"type":"PSD","K":1.5,"Ti":2,"Td":0.5,"N":10,"Beta":1,)"
    R"("Awindup":0,"filter":2,"Hyst":0})";

using CliSim = CliTest;

TEST_F(CliSim, MeasureWritesOneLineASampleInTheExportFormat) {
  const CliResult r = run({"--port", "SIM", "measure", "200", "--export", "t.txt"});
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  EXPECT_EQ(r.out, "200 samples written to t.txt\n");
  const std::string text = readFile(scratch + "/t.txt");
  const std::string header =
      "#\tExported regulator runtime data\r\n"
      "Sample number\tW (set value)\tU(dac)\tU(regulator)\tY\r\n";
  ASSERT_EQ(text.compare(0, header.size(), header), 0) << text.substr(0, 120);
  const std::vector<std::string> rows = lines(text.substr(header.size()));
  ASSERT_EQ(rows.size(), 200u);
  const std::regex row(R"((\d+)\.000000\t-?\d+\.\d{6}\t-?\d+\.\d{6}\t0\.000000\t-?\d+\.\d{6}\r)");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(rows[i], m, row)) << i << ": " << rows[i];
    EXPECT_EQ(std::stoul(m[1]), i);
  }
}

TEST_F(CliSim, SetPrintsTheValuesAsSentAndLoadReadsThemBack) {
  std::vector<std::string> args{"--port", "SIM", "--json"};
  args.insert(args.end(), std::begin(kExampleSet), std::end(kExampleSet));
  args.push_back("load");
  const CliResult r = run(args);
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  EXPECT_EQ(r.out, std::string(kExampleJson) + "\n" + kExampleJson + "\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(CliSim, LoadPrintsLinesThatSetTakes) {
  const CliResult loaded = run({"--port", "SIM", "load"});
  ASSERT_EQ(loaded.exitCode, kExitOk) << loaded.err;
  const std::vector<std::string> words = lines(loaded.out);
  ASSERT_EQ(words.size(), 11u) << loaded.out;
  EXPECT_EQ(words[0].rfind("W=", 0), 0u);
  EXPECT_EQ(words[2].rfind("type=", 0), 0u);

  std::vector<std::string> args{"--port", "SIM", "set"};
  args.insert(args.end(), words.begin(), words.end());
  const CliResult set = run(args);
  ASSERT_EQ(set.exitCode, kExitOk) << set.err;
  EXPECT_EQ(set.out, loaded.out);
}

TEST_F(CliSim, WithReplaceSettingsNotGivenAreTheEmptyFormsAndTheFilterGoesOutAsOne) {
  const CliResult r = run({"--port", "SIM", "--json", "set", "--replace", "K=2,5", "Ti=70"});
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  EXPECT_EQ(r.out, R"({"W":0,"Tvz":0,"type":null,"K":2.5,"Ti":63,"Td":0,"N":0,"Beta":0,)"
                   R"("Awindup":0,"filter":1,"Hyst":0,)"
                   R"("limited":[{"field":"Ti","typed":70,"sent":63}]})"
                   "\n");
}

// Before, a value beyond its range was limited without a word: Ti=70 went
// out as 63 and the run said nothing.
TEST_F(CliSim, SetSaysWhichValuesWereLimited) {
  const CliResult r = run({"--port", "SIM", "set", "K=99999", "N=1000", "Td=0,5"});
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  EXPECT_NE(r.err.find("Sent with limits: K 99999 \u2192 63, N 1000 \u2192 63\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("Td"), std::string::npos) << "within its range: " << r.err;
  const CliResult json = run({"--port", "SIM", "--json", "set", "K=1e39", "W=-20", "load"});
  ASSERT_EQ(json.exitCode, kExitOk) << json.err;
  const std::vector<std::string> rows = lines(json.out);
  ASSERT_EQ(rows.size(), 2u) << json.out;
  const nlohmann::json limited = nlohmann::json::parse(rows[0]).at("limited");
  ASSERT_EQ(limited.size(), 2u) << rows[0];
  EXPECT_EQ(limited[0], nlohmann::json::parse(R"({"field":"W","typed":-20,"sent":-12})"));
  EXPECT_EQ(limited[1], nlohmann::json::parse(R"({"field":"K","typed":null,"sent":63})"));
  EXPECT_FALSE(nlohmann::json::parse(rows[1]).contains("limited")) << "load reports no limits";
}

// An ON-OFF board carries the hysteresis in Ti's place: a PSD set made from
// what it holds would go out with Ti 0.
TEST_F(CliSim, SetSaysWhenAFieldReadsZeroFromTheSharedSlot) {
  const CliResult r = run({"--port", "SIM", "set", "type=ON-OFF", "Hyst=0,5", "set", "type=PSD"});
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  EXPECT_NE(r.err.find("Ti reads 0: the board's last set was ON-OFF, which carries the "
                       "hysteresis in its place\n"),
            std::string::npos)
      << r.err;
  const CliResult typed =
      run({"--port", "SIM", "set", "type=ON-OFF", "Hyst=0,5", "set", "type=PSD", "Ti=2"});
  ASSERT_EQ(typed.exitCode, kExitOk) << typed.err;
  EXPECT_EQ(typed.err.find("reads 0"), std::string::npos) << typed.err;
}

// SIM is a new board for each run; a set made in one run is gone in the next.
TEST_F(CliSim, ARunOnSimThatEndsWithASetSaysItIsGoneAfterwards) {
  const char* note = "SIM lives for this run only; kestrion-board keeps its set between runs\n";
  const CliResult set = run({"--port", "SIM", "set", "K=5"});
  ASSERT_EQ(set.exitCode, kExitOk) << set.err;
  EXPECT_NE(set.err.find(note), std::string::npos) << set.err;
  const CliResult measured = run({"--port", "SIM", "set", "K=5", "measure", "5"});
  ASSERT_EQ(measured.exitCode, kExitOk) << measured.err;
  EXPECT_EQ(measured.err.find("SIM lives"), std::string::npos) << measured.err;
  const CliResult help = run({"--help"});
  EXPECT_NE(help.out.find("lives for this run only"), std::string::npos);
}

// Before set merged, "set K=2,5" sent every other field as 0: type none,
// Tvz 0, W 0.
TEST_F(CliSim, SetChangesOnlyTheFieldsGiven) {
  const CliResult r = run({"--port", "SIM", "--json", "set", "K=2,5", "type=BPSD", "load"});
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  const std::string expected =
      R"({"W":5,"Tvz":0.03125,"type":"BPSD","K":2.5,"Ti":0.5,"Td":0.125,"N":8,"Beta":1,)"
      R"("Awindup":0.125,"filter":2,"Hyst":0})"
      "\n";
  EXPECT_EQ(r.out, expected + expected);
}

// The image carries the hysteresis for ON-OFF and Ti for the rest; as sent
// shows the other as 0, which is what a later load by any run reads.
TEST_F(CliSim, AsSentShowsOnlyWhatTheImageCarries) {
  const CliResult onOff = run({"--port", "SIM", "set", "type=ON-OFF", "Ti=2", "Hyst=0,5", "load"});
  ASSERT_EQ(onOff.exitCode, kExitOk) << onOff.err;
  const std::vector<std::string> rows = lines(onOff.out);
  ASSERT_EQ(rows.size(), 22u) << onOff.out;
  EXPECT_EQ(rows[4], "Ti=0");
  EXPECT_EQ(rows[10], "Hyst=0.5");
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 11),
            std::vector<std::string>(rows.begin() + 11, rows.end()));
  const CliResult later = run({"--port", "SIM", "load"});
  EXPECT_EQ(lines(later.out)[4], "Ti=0.5") << "SIM's own board starts from its defaults";
}

// A sampling period longer than the time-out: the next sample is due one
// period after the last (before, measure failed after the time-out).
TEST_F(CliSim, ASamplingPeriodLongerThanTheTimeoutMeasures) {
  RunOptions realTime;
  realTime.simTimeScale = 1;
  const CliResult r =
      run({"--port", "SIM", "--timeout", "1", "set", "Tvz=1,5", "measure", "3"}, realTime);
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  EXPECT_NE(r.out.find("3 samples written to Ht.txt"), std::string::npos) << r.out;
  EXPECT_EQ(lines(readFile(scratch + "/Ht.txt")).size(), 5u);
}

// The emulated board's default set: a rise of about 0.75 s and 1.3 %
// overshoot (the user guide's figures), with T from the settings read first.
TEST_F(CliSim, MeasureGivesTheStepMetrics) {
  const CliResult r = run({"--port", "SIM", "--json", "measure", "255"});
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  const auto result = nlohmann::json::parse(r.out);
  const auto& m = result.at("metrics");
  EXPECT_FALSE(m.at("timesInSamples").get<bool>());
  EXPECT_NEAR(m.at("riseTime").get<double>(), 0.75, 0.03);
  EXPECT_NEAR(m.at("overshootPercent").get<double>(), 1.3, 0.1);
  EXPECT_NEAR(m.at("yf").get<double>(), 5.0, 0.01);
  EXPECT_EQ(m.at("received").get<unsigned>(), 255u);
  EXPECT_TRUE(m.at("steadyStateErrorPercent").is_number());
  EXPECT_NE(r.err.find("measure: rise 0.7"), std::string::npos) << r.err;

  // --tvz says the period: twice the board's, twice the times.
  // A decimal comma reads as set reads it.
  const CliResult once = run({"--port", "SIM", "--json", "measure", "100"});
  ASSERT_EQ(once.exitCode, kExitOk) << once.err;
  for (const char* period : {"0.0625", "0,0625"}) {
    const CliResult twice = run({"--port", "SIM", "--json", "measure", "100", "--tvz", period});
    ASSERT_EQ(twice.exitCode, kExitOk) << twice.err;
    EXPECT_NEAR(nlohmann::json::parse(twice.out)["metrics"]["riseTime"].get<double>(),
                2 * nlohmann::json::parse(once.out)["metrics"]["riseTime"].get<double>(), 1e-9)
        << period;
  }
}

// ON-OFF holds the emulated plant in a limit cycle: the JSON gives the
// oscillation and leaves what a final value would give unknown.
TEST_F(CliSim, AnOnOffMeasurementReportsItsOscillation) {
  const CliResult r = run({"--port", "SIM", "--json", "set", "type=ON-OFF", "measure", "255"});
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  const nlohmann::json measured = nlohmann::json::parse(lines(r.out).back());
  ASSERT_TRUE(measured.contains("metrics")) << r.out;
  const nlohmann::json& m = measured["metrics"];
  ASSERT_TRUE(m.at("oscillation").is_object()) << m.dump();
  EXPECT_GT(m["oscillation"]["amplitude"].get<double>(), 0.1);
  EXPECT_GT(m["oscillation"]["period"].get<double>(), 4 * 0.03125) << "several samples a cycle";
  EXPECT_GE(m["oscillation"]["cycles"].get<unsigned>(), 5u);
  EXPECT_NEAR(m["oscillation"]["mean"].get<double>(), 5.0, 0.5) << "about W";
  EXPECT_FALSE(m.at("settled").get<bool>());
  EXPECT_TRUE(m.at("settlingTime").is_null());
  EXPECT_TRUE(m.at("overshootPercent").is_null());
  EXPECT_NE(r.err.find("oscillating: \u00b1"), std::string::npos) << r.err;
}

// A step too small to measure: the metrics are unknown (null), never 0.
TEST_F(CliSim, AFlatTraceHasUnknownMetrics) {
  const CliResult r = run({"--port", "SIM", "--json", "set", "W=0", "measure", "20"});
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  const auto m = nlohmann::json::parse(lines(r.out).at(1)).at("metrics");
  EXPECT_FALSE(m.at("stepDefined").get<bool>());
  EXPECT_TRUE(m.at("riseTime").is_null());
  EXPECT_TRUE(m.at("overshootPercent").is_null());
  EXPECT_NE(r.err.find("rise \u2014"), std::string::npos) << r.err;
}

// One experiment: the identification alone, no set to call best, the set
// in force measured as sent and its figures on the identified model.
TEST_F(CliSim, TuneWithOneExperimentOnlyIdentifies) {
  const CliResult r = run({"--port", "SIM", "--json", "tune", "--experiments", "1"});
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  const auto report = nlohmann::json::parse(r.out);
  ASSERT_EQ(report.at("experiments").size(), 1u);
  EXPECT_TRUE(report.at("best").is_null());
  EXPECT_EQ(report.at("stop"), "the experiments are used up");
  EXPECT_NEAR(report["model"]["K"].get<double>(), 1.0, 0.05);
  EXPECT_GT(report["experiments"][0]["robustness"]["ms"].get<double>(), 1.0);
  EXPECT_NEAR(report.at("boardSeconds").get<double>(), 255 / 32.0, 1e-9);
}

// suggest without a board: the default set's step from an export file, the
// set the search finds, its figures within the limits; two files are
// fitted together.
TEST_F(CliSim, SuggestFindsASetFromExportFilesAlone) {
  ASSERT_EQ(run({"--port", "SIM", "measure", "255", "--export", "a.txt"}).exitCode, kExitOk);
  ASSERT_EQ(run({"--port", "SIM", "set", "K=1.5", "measure", "200", "--export", "b.txt"}).exitCode,
            kExitOk);
  for (const std::vector<std::string>& files :
       {std::vector<std::string>{"a.txt"}, std::vector<std::string>{"a.txt", "b.txt"}}) {
    std::vector<std::string> args = {"--json", "suggest"};
    args.insert(args.end(), files.begin(), files.end());
    for (const char* word : {"--tvz", "0.03125", "--max-ms", "1.4"}) args.push_back(word);
    const CliResult r = run(args);
    ASSERT_EQ(r.exitCode, kExitOk) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_NEAR(j["model"]["T1"].get<double>(), 0.5, 0.025);
    EXPECT_LE(j["robustness"]["ms"].get<double>(), 1.4);
    EXPECT_TRUE(j["robustness"]["stable"].get<bool>());
    EXPECT_LE(j["predicted"]["overshootPercent"].get<double>(), 5.0);
    EXPECT_GT(j["robustness"]["phaseMargin"].get<double>(), 30.0);
    EXPECT_EQ(j["set"]["W"], 5);
  }
  const CliResult text = run({"suggest", "a.txt", "--tvz", "0.03125"});
  ASSERT_EQ(text.exitCode, kExitOk) << text.err;
  EXPECT_NE(text.out.find("Robustness: Ms "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\nK="), std::string::npos) << text.out;
  EXPECT_EQ(run({"suggest", "missing.txt", "--tvz", "0.03125"}).exitCode, cli::kExitBadInput);
}

TEST_F(CliSim, BadArgumentsAndUnknownPortsHaveTheirOwnCodes) {
  const struct {
    std::vector<std::string> args;
    int code;
    const char* message;
  } cases[] = {
      {{"--port", "SIM"}, kExitUsage, "no command given"},
      {{"--port", "SIM", "set", "type=PID"}, kExitUsage, "type must be PSD, BPSD or ON-OFF"},
      {{"--port", "SIM", "measure", "512"}, kExitUsage, "low 8 bits"},
      {{"--port", "SIM", "measure", "999"}, kExitUsage, "give 1 to 256"},
      {{"--port", "SIM", "tune", "--iterations", "12"}, kExitUsage, "--experiments N"},
      {{"--port", "SIM", "tune", "--max-ms", "0.5"}, kExitUsage, "--max-ms"},
      {{"--port", "SIM", "tune", "--objective", "ise"}, kExitUsage, "itae or iae"},
      {{"suggest", "x.txt"}, kExitUsage, "suggest needs --tvz"},
      {{"--port", "SIM", "set", "W=abc"}, kExitUsage, "W takes a number, not 'abc'"},
      {{"--port", "SIM", "set", "K=12abc"}, kExitUsage, "K takes a number, not '12abc'"},
      {{"--port", "SIM", "set", "Tvz="}, kExitUsage, "Tvz takes a number, not ''"},
      {{"--port", "ttyUSB0", "load"}, kExitUnknownPort, "--device /dev/ttyUSB0"},
      {{"--port", "NOSUCH", "load"}, kExitUnknownPort, "unknown port NOSUCH"},
      {{"--port", "SIMULATE", "load"}, kExitUnknownPort, "at most 6 characters"},
      {{"--port", "../x", "load"}, kExitUnknownPort, "unknown port ../x"},
      {{"--device", "/nonexistent/tty", "load"}, kExitUnknownPort, "No such file"},
  };
  for (const auto& c : cases) {
    const CliResult r = run(c.args);
    EXPECT_EQ(r.exitCode, c.code) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(CliSim, AFailedOpenReportsTheNotice) {
  // A device that is no terminal: the line cannot be set up.
  const CliResult r = run({"--device", "/dev/null", "load"});
  EXPECT_EQ(r.exitCode, kExitOpenFailed);
  EXPECT_NE(r.err.find("/dev/null: Failed to open COM port."), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  // In this system's words: the driver's notice names a Windows structure.
  EXPECT_NE(r.err.find("/dev/null is not a serial device"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("DCB"), std::string::npos) << r.err;
}

TEST_F(CliSim, AnExportThatCannotBeWrittenFails) {
  // A missing folder is refused before the board is touched (exit 2); a
  // full device fails only when written.
  const CliResult r = run({"--port", "SIM", "measure", "3", "--export", "/dev/full"});
  EXPECT_EQ(r.exitCode, kExitExportFailed);
  EXPECT_NE(r.err.find("/dev/full: Failed to write the export file."), std::string::npos) << r.err;
}

// The help is short: every option and command, and the man page for the rest.
TEST_F(CliSim, HelpDocumentsCommandsAndExitCodes) {
  const CliResult r = run({"--help"});
  EXPECT_EQ(r.exitCode, kExitOk);
  for (const char* part :
       {"load", "set NAME=VALUE", "measure SAMPLES [--export FILE]", "tune [", "analyze FILE",
        "plot FILE", "ports", "--timeout SECONDS", "--device PATH", "--json", "Exit status",
        "JSON Lines: one JSON object per command", "man kestrion-cli"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
}

TEST_F(CliSim, JsonPrintsOneObjectPerCommandOneALine) {
  // Scripts read the output a line at a time: the whole is not one document.
  const CliResult r = run({"--port", "SIM", "--json", "set", "K=2", "measure", "5"});
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  const std::vector<std::string> rows = lines(r.out);
  ASSERT_EQ(rows.size(), 2u) << r.out;
  EXPECT_EQ(nlohmann::json::parse(rows[0]).at("K"), 2);
  EXPECT_EQ(nlohmann::json::parse(rows[1]).at("samples"), 5);
}

}  // namespace
}  // namespace kestrion::test
