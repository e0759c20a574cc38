// The report file of runs: the report page (plot/report_page.h) as PNG
// (twice the page's units, sharp in print), SVG (a unit a point) or PDF
// (A4: three quarters of a point a unit, perPage runs a page), written like
// the export (a temporary beside the target, committed, then moved over it).
//
// Contract: as plot_image.h; NoRuns for no run, nothing written on any
// error but WriteFailed. Threading: the caller's.
#pragma once

#include <string>
#include <vector>

#include "model/export_files.h"
#include "plot/report_page.h"
#include "report/plot_image.h"

namespace kestrion {

// The report's bytes in `format`; empty on failure.
std::string renderReport(const std::vector<ReportRun>& runs, const ReportHeader& header,
                         int perPage, ImageFormat format);

// For `kestrion-cli report` and `plot`, `measure --plot` and the windows'
// Save report: the report to `outPath`, in the format its extension names.
PlotFileError writeReport(const std::vector<ReportRun>& runs, const ReportHeader& header,
                          int perPage, const char* outPath, ExportFiles& files);

}  // namespace kestrion
