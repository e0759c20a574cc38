// kestrion-cli's commands on export files: analyze's rows and plot's images,
// from traces of the emulated board, and measure --plot.
#include <nlohmann/json.hpp>

#include "cli/exit_codes.h"
#include "cli_process.h"
#include "linux/board_thread.h"
#include "model/loop_response.h"
#include "sim/board.h"

namespace kestrion::test {
namespace {

// Fixture for the tests of commands that read traces. SetUp runs again for each test, so each one
// starts with a.txt (the default set) and b.txt (K=6) in its own scratch folder, plus the same two
// runs in the library, where @1 or @last is the K=6 run and @2 the default one.
class CliFiles : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    // Two runs, on a board at 10 times real time: its default set, and a
    // stiffer K.
    ASSERT_TRUE(board.start(aliasFolder, {}, 10.0));
    // One invocation carries three commands, run in order, so the set between the two measures
    // changes only the second. Each run is 255 samples of 0.03125 s, about 8 s of board time; at
    // ten times real time the pair takes about 1.6 s, well inside the 60 s limit of run().
    const CliResult r = run({"--port", board->alias(), "--json", "measure", "255", "--export",
                             "a.txt", "set", "K=6", "measure", "255", "--export", "b.txt"});
    ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
    const std::vector<std::string> rows = lines(r.out);
    // With --json each command prints one line: row 0 is the first measure, row 1 the answer to
    // set, row 2 the second measure. The indexes below rely on this count.
    ASSERT_EQ(rows.size(), 3u) << r.out;
    measuredA = nlohmann::json::parse(rows[0]).at("metrics");
    measuredB = nlohmann::json::parse(rows[2]).at("metrics");
  }
  // GoogleTest calls this even after a fatal failure in SetUp, so stop() is also reached when
  // start() did not succeed. The board goes first, while the alias folder owned by the base class
  // still exists.
  void TearDown() override {
    board.stop();
    CliTest::TearDown();
  }
  BoardThread board;
  // The metrics printed at measuring time, A for a.txt and B for b.txt. The tests compare what is
  // later computed from the files and the kept runs with these.
  nlohmann::json measuredA, measuredB;
};

TEST_F(CliFiles, AnalyzeGivesTheMeasurementsOwnMetricsARowAFile) {
  // The same trace with decimal commas, as a spreadsheet writes it back.
  std::string text = readFile(scratch + "/a.txt");
  // Every period in the file changes, in the comment and heading lines as well as in the numbers,
  // so the reader has to cope with both.
  for (char& c : text)
    if (c == '.') c = ',';
  // The stream is a temporary: it is flushed and closed at the end of this statement, before the
  // child process opens the file.
  std::ofstream(scratch + "/comma.txt", std::ios::binary) << text;

  // The export files do not carry their sampling period, so --tvz supplies it; without it the
  // times could not be compared with the measured ones in seconds.
  const CliResult r = run({"--json", "analyze", "a.txt", "b.txt", "comma.txt", "--tvz", "0.03125"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  const auto files = nlohmann::json::parse(r.out).at("files");
  ASSERT_EQ(files.size(), 3u);
  for (const char* key : {"riseTime", "overshootPercent", "settlingTime", "itae"}) {
    EXPECT_NEAR(files[0]["metrics"][key].get<double>(), measuredA[key].get<double>(), 1e-6) << key;
    EXPECT_NEAR(files[1]["metrics"][key].get<double>(), measuredB[key].get<double>(), 1e-6) << key;
    EXPECT_NEAR(files[2]["metrics"][key].get<double>(), measuredA[key].get<double>(), 1e-6) << key;
  }
  // A stiffer K must rise faster. This also catches rows that are swapped or all taken from one
  // file, independently of the stored metrics.
  EXPECT_LT(files[1]["metrics"]["riseTime"].get<double>(),
            files[0]["metrics"]["riseTime"].get<double>());

  // Text: a header and one row a file; without --tvz times are in samples.
  const CliResult table = run({"analyze", "a.txt", "b.txt"});
  ASSERT_EQ(table.exitCode, cli::kExitOk) << table.err;
  const std::vector<std::string> rows = lines(table.out);
  ASSERT_EQ(rows.size(), 3u) << table.out;
  EXPECT_NE(rows[0].find("rise smp"), std::string::npos) << rows[0];
  // rfind with position 0 can match only at the start, so this is a prefix test: the row begins
  // with the file name.
  EXPECT_EQ(rows[1].rfind("a.txt", 0), 0u);
  EXPECT_NE(rows[1].find("255/255"), std::string::npos) << rows[1];
}

TEST_F(CliFiles, AnalyzeReportsTheFilesItCanReadAndNamesTheOthers) {
  // The third line is the first data row, and its fourth column holds a word instead of a number.
  // That is why the message expected below points at broken.txt:3.
  std::ofstream(scratch + "/broken.txt", std::ios::binary)
      << "#\tExported regulator runtime data\r\n"
         "Sample number\tW (set value)\tU(dac)\tU(regulator)\tY\r\n0\t1\t2\tthree\t4\r\n";
  // The good file stands between two bad ones, so the command has to go on after a failure and
  // still end with the bad-input code, although it has a result to print.
  const CliResult r = run({"--json", "analyze", "broken.txt", "a.txt", "missing.txt"});
  EXPECT_EQ(r.exitCode, cli::kExitBadInput);
  EXPECT_NE(r.err.find("broken.txt:3: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("missing.txt: No such file."), std::string::npos) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out).at("files").size(), 1u);

  // A table with no row has no header either: only the reasons, on stderr.
  const CliResult none = run({"analyze", "broken.txt", "missing.txt"});
  EXPECT_EQ(none.exitCode, cli::kExitBadInput);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("missing.txt:"), std::string::npos) << none.err;
  const CliResult some = run({"analyze", "missing.txt", "a.txt"});
  EXPECT_EQ(some.exitCode, cli::kExitBadInput);
  // The header and the row of a.txt; the missing file leaves no row behind.
  ASSERT_EQ(lines(some.out).size(), 2u) << some.out;
  EXPECT_EQ(lines(some.out)[0].rfind("file", 0), 0u) << some.out;
}

// The emulated plant, 1/((0.5 s + 1)(0.1 s + 1)), from the default set's
// run; the suggestion as the board takes it. Its derivative on the error
// kicks on the 5 V step, so BPSD with the same gains is predicted better.
TEST_F(CliFiles, IdentifyGivesTheModelItsFitErrorAndTheSuggestion) {
  const CliResult r = run({"--json", "identify", "a.txt", "--tvz", "0.03125"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  // A copy, not a reference: the parsed document is a temporary that ends with this statement,
  // while the reference s below points into this object until the end of the test.
  const auto file = nlohmann::json::parse(r.out).at("files").at(0);
  EXPECT_TRUE(file.at("error").is_null());
  EXPECT_NEAR(file["model"]["K"].get<double>(), 1.0, 0.01);
  EXPECT_NEAR(file["model"]["T1"].get<double>(), 0.5, 0.01);
  EXPECT_NEAR(file["model"]["T2"].get<double>(), 0.1, 0.01);
  EXPECT_NEAR(file["model"]["L"].get<double>(), 0.0, 0.01);
  EXPECT_LT(file["fitError"].get<double>(), 0.5);
  EXPECT_TRUE(file["warnings"].empty());
  const auto& s = file.at("suggestion");
  EXPECT_EQ(s["set"]["type"], "BPSD");
  EXPECT_LT(s["itae"]["BPSD"].get<double>(), s["itae"]["PSD"].get<double>());
  EXPECT_EQ(s["set"]["W"].get<double>(), 5.0) << "the run's own setpoint";
  // An exact comparison is sound here, because 0.03125 is 1/32 and has an exact binary form.
  EXPECT_EQ(s["set"]["Tvz"].get<double>(), 0.03125);
  // With T1 = 0.5 s the default is 0.5 / 4 = 0.125 s; the tolerance leaves room for T1 being a
  // fitted value.
  EXPECT_NEAR(s["closedLoopTime"].get<double>(), 0.125, 0.005) << "T1/4: no delay of its own";

  // --tc replaces the derived time. 0.5 s is four times the default of 0.125 s, and a slower loop
  // needs a smaller gain, which the comparison of the two K values checks.
  const CliResult chosen = run({"--json", "identify", "a.txt", "--tvz", "0.03125", "--tc", "0.5"});
  ASSERT_EQ(chosen.exitCode, cli::kExitOk) << chosen.err;
  const auto slower = nlohmann::json::parse(chosen.out)["files"][0]["suggestion"];
  EXPECT_EQ(slower["closedLoopTime"].get<double>(), 0.5);
  EXPECT_LT(slower["set"]["K"].get<double>(), s["set"]["K"].get<double>());

  const CliResult text = run({"identify", "a.txt", "--tvz", "0.03125"});
  ASSERT_EQ(text.exitCode, cli::kExitOk) << text.err;
  EXPECT_NE(text.out.find("Model: K 1.00"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("fit error"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("type=BPSD"), std::string::npos) << text.out;
}

TEST_F(CliFiles, IdentifyNeedsThePeriodAndSaysWhatItCannotIdentify) {
  const CliResult none = run({"identify", "a.txt"});
  // The file itself is readable, so this is a failed identification and not bad input. In the
  // second call a missing file does give the bad-input code, even though a model was printed for
  // a.txt.
  EXPECT_EQ(none.exitCode, cli::kExitTuneFailed);
  EXPECT_NE(none.err.find("a.txt: The sampling period is not known: give --tvz."),
            std::string::npos)
      << none.err;
  const CliResult missing = run({"identify", "missing.txt", "a.txt", "--tvz", "0.03125"});
  EXPECT_EQ(missing.exitCode, cli::kExitBadInput);
  EXPECT_NE(missing.out.find("Model: K"), std::string::npos) << "the readable file still counts";
}

// A kept run says the set it was taken under: its loop's figures on the model
// identified from the run are those of the true plant's loop, and the
// stiffer K=6 run is the less robust. An export file says no set.
TEST_F(CliFiles, IdentifyGivesTheRobustnessOfTheSetARunFileRecorded) {
  // The order fixes the indexes used below: files[0] is the default set's run, files[1] the K=6
  // run, files[2] the export. The --tvz is there for a.txt.
  const CliResult r = run({"--json", "identify", "@2", "@last", "a.txt", "--tvz", "0.03125"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  const auto files = nlohmann::json::parse(r.out).at("files");
  ASSERT_EQ(files.size(), 3u);
  const regSettings_frac frac = sim::Board::defaultSettings();
  regSettings_float set{};
  Settings_frac2float2(&set, &frac);
  // The gain, the two time constants and the delay of the emulated plant, the same values that the
  // identification test expects. The expected figures are computed from them in the test process,
  // not from a fitted model.
  const LagModel plant{1.0, 0.5, 0.1, 0.0};
  const std::optional<Robustness> truth = loopRobustness(plant, set);
  ASSERT_TRUE(truth && truth->stable);
  const auto& soft = files[0].at("robustness");
  ASSERT_TRUE(soft.is_object()) << files[0];
  EXPECT_TRUE(soft["stable"].get<bool>());
  // The program works on a model fitted to the run, which is close to the plant but not equal to
  // it, hence 2 % here and one degree for the phase margin.
  EXPECT_NEAR(soft["ms"].get<double>(), truth->ms, 0.02 * truth->ms);
  EXPECT_NEAR(soft["crossover"].get<double>(), *truth->crossover, 0.02 * *truth->crossover);
  EXPECT_NEAR(soft["phaseMargin"].get<double>(), *truth->phaseMarginDeg, 1.0);
  // Only the presence of these keys is checked; contains() is also true for a key whose value is
  // null.
  for (const char* key : {"mt", "gainMargin", "delayMargin"}) EXPECT_TRUE(soft.contains(key));
  const auto& stiff = files[1].at("robustness");
  ASSERT_TRUE(stiff.is_object()) << files[1];
  // The margin of 0.05 keeps a mere rounding difference between the two fits from passing as a
  // less robust loop.
  EXPECT_GT(stiff["ms"].get<double>(), soft["ms"].get<double>() + 0.05);
  EXPECT_TRUE(files[2].at("robustness").is_null()) << "an export file says no set";

  const CliResult text = run({"identify", "@2", "a.txt", "--tvz", "0.03125"});
  ASSERT_EQ(text.exitCode, cli::kExitOk) << text.err;
  const std::size_t line = text.out.find("Recorded set: Ms ");
  ASSERT_NE(line, std::string::npos) << text.out;
  EXPECT_NE(text.out.find(" rad/s\n", line), std::string::npos) << text.out;
  // Searching from one character past the first match finds any second one. Two files were given,
  // so a second line would belong to a.txt.
  EXPECT_EQ(text.out.find("Recorded set", line + 1), std::string::npos) << "only the run file's";
}

// True when the shell reports status 0. For a pipeline that is the status of its last command, so
// if pdfinfo or pdftotext fails and prints nothing, grep finds no match and the check fails.
// Commands spell out the scratch path because only the child of run() changes into that folder.
bool runs(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

TEST_F(CliFiles, PlotWritesAValidPngSvgAndPdfOfBothFiles) {
  for (const char* out : {"ab.png", "ab.svg", "ab.pdf"}) {
    const CliResult r = run({"plot", "a.txt", "b.txt", "--out", out, "--tvz", "0.03125"});
    ASSERT_EQ(r.exitCode, cli::kExitOk) << out << ": " << r.err;
    EXPECT_EQ(r.out, std::string("2 files plotted to ") + out + "\n");
  }
  const std::string png = readFile(scratch + "/ab.png");
  ASSERT_GT(png.size(), 24u);
  // The eight bytes of the PNG signature, which the size check above makes sure are there.
  EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
  EXPECT_TRUE(runs("xmllint --noout " + scratch + "/ab.svg"));
  EXPECT_TRUE(runs("pdfinfo " + scratch + "/ab.pdf | grep -q '^Pages: *1$'"));
  // The second file's trace is on the page: a plot of one file differs.
  ASSERT_EQ(run({"plot", "a.txt", "--out", "a.png", "--tvz", "0.03125"}).exitCode, cli::kExitOk);
  // Format and period are the same in both calls, so the difference has to come from the second
  // trace.
  EXPECT_NE(readFile(scratch + "/a.png"), png);
}

TEST_F(CliFiles, ReportPutsPerPageRunsOnAPdfPageAfterAnOverview) {
  const CliResult r =
      run({"report", "@1", "@2", "a.txt", "--out", "r.pdf", "--per-page", "2", "--tvz", "0.03125"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  // One overview page, then three runs at two a page, which takes two more: 1 + 2 = 3.
  EXPECT_EQ(r.out, "3 runs reported in r.pdf (3 pages)\n");
  EXPECT_TRUE(runs("pdfinfo " + scratch + "/r.pdf | grep -q '^Pages: *3$'"));
  // The newest run's set, K 6, is in the table; a.txt has no set.
  EXPECT_TRUE(runs("pdftotext " + scratch + "/r.pdf - | grep -q 'K 6  *Ti 0.5'"));
  EXPECT_TRUE(runs("pdftotext " + scratch + "/r.pdf - | grep -q 'set unknown'"));
  const CliResult json = run({"--json", "report", "@1", "--out", "r.png"});
  ASSERT_EQ(json.exitCode, cli::kExitOk) << json.err;
  EXPECT_EQ(nlohmann::json::parse(json.out)["pages"], 1);
  // 0 and 65 lie just outside the range, 2.5 is a number but not whole, and x is no number.
  for (const char* bad : {"0", "65", "2.5", "x"}) {
    const CliResult refused = run({"report", "@1", "--out", "n.pdf", "--per-page", bad});
    EXPECT_EQ(refused.exitCode, cli::kExitUsage) << bad;
    EXPECT_NE(refused.err.find("--per-page takes a whole number from 1 to 64"), std::string::npos)
        << refused.err;
  }
  EXPECT_FALSE(std::ifstream(scratch + "/n.pdf").good());
}

TEST_F(CliFiles, PlotRefusesAnUnknownFormatOrABadFileAndWritesNothing) {
  const CliResult format = run({"plot", "a.txt", "--out", "ab.bmp"});
  EXPECT_EQ(format.exitCode, cli::kExitUsage);
  EXPECT_NE(format.err.find(".png, .svg or .pdf"), std::string::npos) << format.err;
  // Unlike analyze, plot gives up on the whole job when one input fails: a.txt is readable, yet no
  // image may appear.
  const CliResult input = run({"plot", "a.txt", "nosuch.txt", "--out", "ab.png"});
  EXPECT_EQ(input.exitCode, cli::kExitBadInput);
  EXPECT_NE(input.err.find("nosuch.txt"), std::string::npos) << input.err;
  // The reason and what followed from it read as two sentences.
  std::ofstream(scratch + "/bad.txt", std::ios::binary) << "not an export\r\n";
  const CliResult bad = run({"plot", "bad.txt", "--out", "ab.png"});
  EXPECT_EQ(bad.exitCode, cli::kExitBadInput);
  // The whole of standard error is compared, so an extra line or a changed word fails the test
  // too.
  EXPECT_EQ(bad.err,
            "kestrion-cli: bad.txt:1: The file does not start with a comment line. "
            "Nothing was written.\n");
  // Neither of the two refused plots to this name may leave a file, not even an empty one.
  EXPECT_FALSE(std::ifstream(scratch + "/ab.png").good());
  EXPECT_FALSE(std::ifstream(scratch + "/ab.bmp").good());
  EXPECT_EQ(run({"plot", "a.txt"}).exitCode, cli::kExitUsage) << "no --out";
}

TEST_F(CliFiles, MeasurePlotWritesTheRunsReport) {
  // SIM is the program's built-in board, separate from the fixture's, which SetUp left at K=6. The
  // K 3 expected below therefore shows that the report has the settings of the board measured.
  const CliResult r = run({"--port", "SIM", "measure", "100", "--plot", "run.pdf"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  EXPECT_TRUE(runs("pdfinfo " + scratch + "/run.pdf | grep -q '^Pages: *1$'"));
  // In the pattern, two spaces and a star mean one or more spaces, so the padding of the extracted
  // text does not matter.
  EXPECT_TRUE(runs("pdftotext " + scratch + "/run.pdf - | grep -q 'PSD .*K 3  *Ti 0.5'"))
      << "the settings read before the measurement are in its row";
}

TEST_F(CliFiles, EveryMeasurementIsKeptAndNeedsNoTvzAgain) {
  // SetUp measured twice: the library holds both, newest first.
  const CliResult listed = run({"--json", "runs"});
  ASSERT_EQ(listed.exitCode, cli::kExitOk) << listed.err;
  const auto kept = nlohmann::json::parse(listed.out).at("runs");
  ASSERT_EQ(kept.size(), 2u) << listed.out;
  EXPECT_EQ(kept[0]["settings"]["K"], 6);
  EXPECT_EQ(kept[0]["port"], board->alias());
  EXPECT_NEAR(kept[1]["metrics"]["itae"].get<double>(), measuredA["itae"].get<double>(), 1e-9);

  // @last and @2 carry their period: the metrics are the measurements', in
  // seconds, with no --tvz.
  const CliResult r = run({"--json", "analyze", "@last", "@2"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  const auto files = nlohmann::json::parse(r.out).at("files");
  ASSERT_EQ(files.size(), 2u);
  EXPECT_FALSE(files[0]["metrics"]["timesInSamples"].get<bool>());
  for (const char* key : {"riseTime", "settlingTime", "itae"}) {
    // @last is the K=6 run and @2 the default one, so B comes before A. The tolerance is 1e-9,
    // tighter than the 1e-6 allowed for the text exports.
    EXPECT_NEAR(files[0]["metrics"][key].get<double>(), measuredB[key].get<double>(), 1e-9) << key;
    EXPECT_NEAR(files[1]["metrics"][key].get<double>(), measuredA[key].get<double>(), 1e-9) << key;
  }
  ASSERT_EQ(run({"plot", "@1", "@2", "--out", "kept.png"}).exitCode, cli::kExitOk);
  // Two runs are kept, so @3 names none; that counts as bad input, not as a usage error.
  EXPECT_EQ(run({"analyze", "@3"}).exitCode, cli::kExitBadInput);

  // --no-save keeps nothing; the text list has a header and a row a run.
  ASSERT_EQ(run({"--port", "SIM", "--no-save", "measure", "20"}).exitCode, cli::kExitOk);
  const CliResult table = run({"runs"});
  // A header and the two runs from SetUp; a saved third measurement would make it four lines.
  ASSERT_EQ(lines(table.out).size(), 3u) << table.out;
  EXPECT_NE(lines(table.out)[1].find("PSD"), std::string::npos) << table.out;
}

TEST_F(CliFiles, MeasureExportsCsvForACsvName) {
  const CliResult r = run({"--port", "SIM", "measure", "50", "--export", "step.csv"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  const std::vector<std::string> rows = lines(readFile(scratch + "/step.csv"));
  ASSERT_GT(rows.size(), 50u);
  // Skips the leading comment lines, so that the test does not depend on how many there are. The
  // first line without a # must be the column names, and the 50 samples asked for follow it.
  std::size_t header = 0;
  while (header < rows.size() && rows[header].rfind("#", 0) == 0) ++header;
  ASSERT_EQ(rows[header], "time_s,sample,W_V,Y_V,U_V");
  EXPECT_EQ(rows.size() - header - 1, 50u);
  EXPECT_NE(rows[1].find("type=PSD"), std::string::npos) << rows[1];
  // Read back, it is the measurement the library kept.
  const CliResult csv = run({"--json", "analyze", "step.csv", "@last"});
  ASSERT_EQ(csv.exitCode, cli::kExitOk) << csv.err;
  const auto files = nlohmann::json::parse(csv.out).at("files");
  // Compared as whole objects without a tolerance: the CSV must lose no precision that the metrics
  // show, and must give the period as well, since no --tvz is passed. @last is the SIM run just
  // made, newer than the two from SetUp.
  EXPECT_EQ(files[0]["metrics"], files[1]["metrics"]);
}

}  // namespace
}  // namespace kestrion::test
