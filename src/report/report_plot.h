// A report's plot: one or several runs, numbered from 1 in the order given,
// drawn by the window's plot code: the longest run (the last of equal ones)
// with its setpoint, output and actuator traces, which set the time scale;
// the other runs' outputs in their tints beneath. The scale is on, a title
// line above and a legend below name each run and its metrics.
//
// Contract: as plot_image.h. Runs with no sample are named in the legend and
// draw nothing. Threading: the caller's.
#pragma once

#include <string>
#include <vector>

#include "model/board_records.h"
#include "model/export_files.h"
#include "model/export_reader.h"
#include "report/plot_image.h"

namespace kestrion {

struct ReportRun {
  std::string name;  // what the legend calls it, e.g. the file's name
  std::vector<floatMeasData> samples;
  std::string metrics;  // a line of step metrics for the legend; may be empty
};

struct ReportOptions {
  std::string title;               // e.g. the settings; empty: the runs' names
  double samplePeriodSeconds = 0;  // 0 when unknown: times in samples
};

// The report page in `format`: PNG at twice the window's pixels, so that it
// stays sharp in a printed report; SVG and PDF in points. Empty on failure.
std::string renderReport(const std::vector<ReportRun>& runs, const ReportOptions& options,
                         ImageFormat format);

// For `kestrion-cli plot` and `measure --plot`: the report to `outPath`, in
// the format its extension names.
PlotFileError writeReportPlot(const std::vector<ReportRun>& runs, const ReportOptions& options,
                              const char* outPath, ExportFiles& files);

// A run of samples in volts, named, with its step metrics in the legend
// line (period in seconds, 0 when unknown: times in samples).
ReportRun reportRunOf(std::string name, std::vector<floatMeasData> samples, double periodSeconds);

// Why an input file was refused.
struct InputProblem {
  std::string path;
  ExportReadError error = ExportReadError::Ok;
  int line = 0;  // the line at fault, or 0
};

// For `kestrion-cli plot FILE...`: reads the export files, names each run by
// its path as given, and writes the report. BadInput, with *problem filled,
// when a file cannot be read; nothing is written then.
PlotFileError plotExportFiles(const std::vector<std::string>& paths, const ReportOptions& options,
                              const char* outPath, ExportFiles& files, InputProblem* problem);

}  // namespace kestrion
