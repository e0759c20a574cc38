// Save report's runs: those the Runs table shows, in its order, named by
// number and file; and the status line it leaves.
#include "ui/runs_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/short_run.h"

namespace kestrion {
namespace {

// The value given to shortRun comes back as iK, so K is 3 for a, 1 for b and 2 for c. Sorted
// rising by K, the table reads b, c, a, which differs from the order the runs were added in. The
// report must take its order from the table.
TEST(RunsReport, TheShownRunsInTheTablesOrderNamedByNumberAndFile) {
  RunHistory history;
  const unsigned a = history.addRead(test::shortRun(3), "/runs/a.kestrion-run.json");
  // A backslash ends a folder name just as a slash does: only b.json is left in the run's name.
  const unsigned b = history.addRead(test::shortRun(1), "C:\\runs\\b.json");
  // A run without a path is named by its number alone, with no comma after it.
  const unsigned c = history.addRead(test::shortRun(2), "");
  RunsTable table([](std::int64_t) { return std::string("12:00"); });
  std::size_t kColumn = 0;
  while (table.heads()[kColumn] != "K") ++kColumn;
  table.sortBy(kColumn, true);
  table.load(history);
  std::vector<ReportRun> runs = shownReportRuns(history, table);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].name, "Run " + std::to_string(b) + ", b.json");
  EXPECT_EQ(runs[1].name, "Run " + std::to_string(c));
  EXPECT_EQ(runs[2].name, "Run " + std::to_string(a) + ", a.kestrion-run.json");
  EXPECT_EQ(runs[2].settings->iK, 3.0f);
  EXPECT_EQ(runs[2].period, 0.05);

  history.setShown(c, false);
  // The table is loaded again after c is hidden, and its sort by K still holds. That puts b first
  // and a second; in the history's order a would come first.
  table.load(history);
  runs = shownReportRuns(history, table);
  ASSERT_EQ(runs.size(), 2u);
  // rfind with position 0 can match only at the start of the text, so this is a test for a prefix.
  EXPECT_EQ(runs[1].name.rfind("Run " + std::to_string(a), 0), 0u);
}

TEST(RunsReport, TheStatusSaysWhereOrWhyNot) {
  EXPECT_EQ(reportSavedText(1, "/tmp/r.pdf", nullptr), "Saved the report of 1 run to /tmp/r.pdf");
  EXPECT_EQ(reportSavedText(3, "r.png", nullptr), "Saved the report of 3 runs to r.png");
  EXPECT_EQ(reportSavedText(3, "r.jpg", "The file name must end in .png, .svg or .pdf."),
            "Save report to r.jpg failed: The file name must end in .png, .svg or .pdf.");
}

}  // namespace
}  // namespace kestrion
