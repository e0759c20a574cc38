// The run library in a real folder: names by time, newest first, the
// capacity kept by removing the oldest, and other files left alone.
#include "model/run_library.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/temp_dir.h"
#include "linux/run_folder.h"
#include "model/run_input.h"

namespace kestrion {
namespace {

// Gives all three samples the same w, so a test can save runs with different w and later tell from
// samples[0].w which file it has loaded.
RunFile runAt(std::int64_t ms, float w) {
  RunFile run;
  run.port = "SIM";
  run.takenAtMs = ms;
  run.period = 0.05;
  run.requested = 3;
  for (unsigned k = 0; k < 3; ++k) run.samples.push_back(StepSample{k, w, 0.5 * k, 1});
  completeRun(run);
  return run;
}

TEST(RunLibrary, NamesSortByTimeAcrossDaysAndYears) {
  EXPECT_EQ(runFileName(0, "SIM"), "19700101T000000.000Z-SIM.kestrion-run.json");
  // The slashes of a device path become underscores, as the port is part of a file name.
  EXPECT_EQ(runFileName(1797887113123, "/dev/ttyUSB0"),
            "20261221T210513.123Z-_dev_ttyUSB0.kestrion-run.json");
  // 951782400000 is midnight UTC on 29 February 2000, so one millisecond less is the last of 28
  // February; the empty port gives "unknown".
  EXPECT_EQ(runFileName(951782400000 - 1, ""), "20000228T235959.999Z-unknown.kestrion-run.json");
  // One day of 86400000 ms after 29 February must give 1 March, which checks the leap day of a
  // century year.
  EXPECT_EQ(runFileName(951782400000 + 86400000, "A"), "20000301T000000.000Z-A.kestrion-run.json");
  // The earlier run has the later port name: the fixed-width time comes first, so comparing names
  // as text compares times before ports.
  EXPECT_LT(runFileName(1797887113123, "ZZ"), runFileName(1797887113124, "AA"));
}

TEST(RunLibrary, KeepsTheNewestUpToItsCapacityOldestRemovedFirst) {
  test::TempDir dir("runlib");
  ASSERT_TRUE(dir.made());
  PosixRunFolder folder(dir.string() + "/deeper/runs");
  RunLibrary library(folder, 4);
  EXPECT_TRUE(library.newest(8).empty());  // a missing folder is an empty library
  { std::ofstream(dir.string() + "/deeper/keep.txt") << "x"; }
  // Saved out of time order: the order is the time's, not the saving's.
  const std::int64_t base = 1797887113000;
  // Each w equals the run's offset in seconds, so w also gives its rank by time; four saves just
  // fill the capacity.
  for (int i : {3, 1, 2, 0}) ASSERT_TRUE(library.save(runAt(base + i * 1000, float(i))).ok);
  { std::ofstream(dir.string() + "/deeper/runs/notes.txt") << "mine"; }
  // The fifth save removes the run with w 0, the oldest by time although it was saved last of the
  // first four.
  const RunSaved fifth = library.save(runAt(base + 4000, 4));
  ASSERT_TRUE(fifth.ok);
  EXPECT_EQ(fifth.removed, 1u);
  const RunSaved sixth = library.save(runAt(base + 5000, 5));
  EXPECT_EQ(sixth.removed, 1u);
  const std::vector<std::string> names = library.newest(10);
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names.front(), sixth.name);
  for (std::size_t i = 0; i < names.size(); ++i) {
    RunFile run;
    ASSERT_EQ(library.load(names[i], run), RunFileError::Ok);
    // Index 0 is the newest, so w falls by one per step.
    EXPECT_EQ(run.samples[0].w, 5.0 - i) << names[i];  // 5, 4, 3, 2: 0 and 1 went
  }
  EXPECT_EQ(library.newest(2).size(), 2u);
  // The file was there during both removals, yet it was neither counted as a run nor deleted.
  EXPECT_TRUE(std::ifstream(dir.string() + "/deeper/runs/notes.txt").good());
}

TEST(RunLibrary, TwoRunsOfOneMomentKeepTheirOwnFiles) {
  test::TempDir dir("runlib");
  PosixRunFolder folder(dir.string());
  RunLibrary library(folder);
  const RunSaved a = library.save(runAt(1797887113000, 1));
  // Port and millisecond are the same, so the time and port alone would give both runs one name,
  // and the second save would overwrite the first.
  const RunSaved b = library.save(runAt(1797887113000, 2));
  ASSERT_TRUE(a.ok && b.ok);
  EXPECT_NE(a.name, b.name);
  EXPECT_EQ(library.newest(5).size(), 2u);
}

TEST(RunLibrary, AtWordsNameTheNewestRuns) {
  test::TempDir dir("runlib");
  PosixRunFolder folder(dir.string());
  RunLibrary library(folder);
  // The runs are 1 ms apart, with w 0 for the oldest and 2 for the newest.
  for (int i = 0; i < 3; ++i) library.save(runAt(1797887113000 + i, float(i)));
  RunInput in;
  RunInputProblem problem;
  ASSERT_TRUE(readRunInput("@last", &library, folder.files(), std::nullopt, in, problem));
  EXPECT_EQ(in.run.samples[0].w, 2);
  // Counting starts at 1 with the newest, so "@3" is the oldest of three and matches index 2 of
  // newest(3).
  ASSERT_TRUE(readRunInput("@3", &library, folder.files(), std::nullopt, in, problem));
  EXPECT_EQ(in.run.samples[0].w, 0);
  EXPECT_EQ(in.name, library.newest(3)[2]);
  EXPECT_FALSE(readRunInput("@4", &library, folder.files(), std::nullopt, in, problem));
  EXPECT_EQ(problem.error, RunInputError::NotInLibrary);
  // Zero is refused as a malformed word, whereas "@4" is well formed but beyond the three saved
  // runs.
  EXPECT_FALSE(readRunInput("@0", &library, folder.files(), std::nullopt, in, problem));
  EXPECT_EQ(problem.error, RunInputError::BadLibraryWord);
  EXPECT_FALSE(readRunInput("@last", nullptr, folder.files(), std::nullopt, in, problem));
  EXPECT_EQ(problem.error, RunInputError::NoLibrary);
}

}  // namespace
}  // namespace kestrion
