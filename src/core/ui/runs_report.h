// The Runs window's Save report…, whatever toolkit shows it: the runs the
// table shows (their check box on), in the table's order, as the report
// page takes them, and the status line after the report was written or not.
//
// Contract: pure logic, no errors. Threading: the caller's (the UI thread).
#pragma once

#include <string>
#include <vector>

#include "model/run_history.h"
#include "plot/report_run.h"
#include "ui/runs_table.h"

namespace kestrion {

// Each named "Run N", and the file it was read from when there is one.
std::vector<ReportRun> shownReportRuns(const RunHistory& history, const RunsTable& table);

// "Saved the report of 3 runs to PATH"; with a `failure` (a sentence),
// "Save report to PATH failed: FAILURE".
std::string reportSavedText(std::size_t runs, const std::string& path, const char* failure);

// When no run is shown.
constexpr const char* TXT_NO_RUN_SHOWN = "Save report: no run is shown; check one in the table";

}  // namespace kestrion
