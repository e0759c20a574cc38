/*
 * Turns the rows of the runs table into the report's runs and words the status line for the save.
 * The table gives the order and the history gives the data, looked up by run number.
 */
#include "ui/runs_report.h"

namespace kestrion {

std::vector<ReportRun> shownReportRuns(const RunHistory& history, const RunsTable& table) {
  std::vector<ReportRun> runs;
  for (const RunsRow& row : table.rows()) {
    const Run* run = history.find(row.number);
    // A row is a copy from the table's last load: its run may be gone by now, and the check box is
    // read from the run itself.
    if (run == nullptr || !run->shown) continue;
    std::string name = "Run " + std::to_string(run->number);
    if (!run->file.empty()) {
      const std::size_t slash = run->file.find_last_of("/\\");
      name += ", " + (slash == std::string::npos ? run->file : run->file.substr(slash + 1));
    }
    runs.push_back(reportRunOf(name, *run));
  }
  return runs;
}

std::string reportSavedText(std::size_t runs, const std::string& path, const char* failure) {
  if (failure != nullptr) return "Save report to " + path + " failed: " + failure;
  return "Saved the report of " + std::to_string(runs) + (runs == 1 ? " run" : " runs") + " to " +
         path;
}

}  // namespace kestrion
