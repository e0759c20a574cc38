// One reader for every command's runs: a run file, a CSV trace and an
// export file, each with the period it carries or the one given.
#include "model/run_input.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/reading_files.h"
#include "common/temp_dir.h"
#include "model/trace_csv.h"

namespace kestrion {
namespace {

// Y climbs 0.1 a sample and meets W = 2 at sample 20 (0.1 · 20), so the plateau joins without a
// jump. The ids 0 to 29 have no gap, so nothing is missing unless more samples were requested.
std::vector<StepSample> ramp() {
  std::vector<StepSample> samples;
  for (unsigned k = 0; k < 30; ++k) samples.push_back(StepSample{k, 2, k < 20 ? 0.1 * k : 2, 3});
  return samples;
}

// Binary mode keeps the \r\n line ends as given on platforms that would translate them. The stream
// is a temporary, closed at the end of the statement, so the text is written out before a reader
// opens the file.
void write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(RunInput, EachKindOfFileGivesItsSamplesAndPeriod) {
  test::TempDir dir("input");
  RunFile run;
  // 40 requested against the ramp's 30 samples gives the 10 missing expected below.
  run.requested = 40;
  run.samples = ramp();
  run.period = 0.25;
  completeRun(run);
  const std::string runPath = dir.string() + "/a.json";
  const std::string csvPath = dir.string() + "/b.csv";
  const std::string txtPath = dir.string() + "/c.txt";
  write(runPath, runFileText(run));
  write(csvPath, traceCsvText(ramp(), std::nullopt, 0.5));
  write(txtPath,
        "#\tExported regulator runtime data\r\n"
        "Sample number\tW (set value)\tU(dac)\tU(regulator)\tY\r\n"
        "0\t2.000000\t3.000000\t3.000000\t0.000000\r\n"
        "2\t2.000000\t3.000000\t3.000000\t2.000000\r\n");
  // The fallback of 2 s counts only where the file carries no period: 0.25 and 0.5 win over it,
  // the export takes it. The export's ids 0 and 2 give 3 requested, with id 1 missing.
  const struct {
    std::string path;
    RunInputKind kind;
    std::optional<double> period;  // with a fallback of 2 s given
    unsigned requested, missing;
  } cases[] = {
      {runPath, RunInputKind::RunFile, 0.25, 40, 10},
      {csvPath, RunInputKind::Csv, 0.5, 30, 0},
      {txtPath, RunInputKind::Export, 2.0, 3, 1},
  };
  test::ReadingFiles files;
  for (const auto& c : cases) {
    RunInput in;
    RunInputProblem problem;
    ASSERT_TRUE(readRunInput(c.path, nullptr, files, 2.0, in, problem))
        << runInputErrorText(c.path, problem);
    EXPECT_EQ(in.kind, c.kind) << c.path;
    EXPECT_EQ(in.run.period, c.period) << c.path;
    EXPECT_EQ(in.run.requested, c.requested) << c.path;
    EXPECT_FALSE(in.run.figures.timesInSamples) << c.path;
    EXPECT_EQ(in.run.figures.missingIds.size(), c.missing) << c.path;
  }
  RunInput in;
  RunInputProblem problem;
  // Without a fallback the same export still reads, but its times are counted in samples.
  ASSERT_TRUE(readRunInput(txtPath, nullptr, files, std::nullopt, in, problem));
  EXPECT_TRUE(in.run.figures.timesInSamples);
}

TEST(RunInput, SaysWhichFileAndLineFailed) {
  test::TempDir dir("input");
  const std::string bad = dir.string() + "/bad.txt";
  write(bad, "#\r\nSample number\tW (set value)\tU(dac)\tU(regulator)\tY\r\n1\t2\r\n");
  test::ReadingFiles files;
  RunInput in;
  RunInputProblem problem;
  EXPECT_FALSE(readRunInput(bad, nullptr, files, std::nullopt, in, problem));
  EXPECT_EQ(problem.error, RunInputError::Export);
  EXPECT_EQ(runInputErrorText(bad, problem), bad + ":3: A sample line does not hold five numbers.");
  EXPECT_FALSE(
      readRunInput(dir.string() + "/none.json", nullptr, files, std::nullopt, in, problem));
  EXPECT_EQ(problem.exportFile, ExportReadError::NoSuchFile);
  // The name still ends in .txt, yet the error is a run file's: the ending does not decide the
  // kind.
  write(bad, "{\"format\": \"kestrion-run 7\"}");
  EXPECT_FALSE(readRunInput(bad, nullptr, files, std::nullopt, in, problem));
  EXPECT_EQ(problem.runFile, RunFileError::NewerVersion);
  // Whatever it holds, a name the platform calls no plain file is not opened.
  files.kinds[bad] = PathKind::NotAFile;
  EXPECT_FALSE(readRunInput(bad, nullptr, files, std::nullopt, in, problem));
  EXPECT_EQ(runInputErrorText(bad, problem),
            bad + ": Not a plain file: only export files are read.");
}

}  // namespace
}  // namespace kestrion
