// A run as a report shows it: its samples and period, the set it ran with,
// its figures, and the model and Ms when they are known; made from a run
// file or from a run of the window's history.
//
// A name that is not valid UTF-8 keeps its other bytes and shows each
// stray byte as \xNN.
//
// Contract: pure functions, no errors (what is unknown stays nullopt).
// Threading: any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/run_file.h"
#include "model/run_history.h"
#include "model/settings.h"
#include "model/step_analysis.h"

namespace kestrion {

struct ReportRun {
  std::string name;                 // the legend's and the table's, e.g. a file name
  std::vector<StepSample> samples;  // ascending number
  std::optional<double> period;     // seconds a sample; nullopt: times in samples
  std::optional<regSettings_float> settings;
  StepMetrics figures;
  std::optional<RunModel> model;  // when one was identified
  std::optional<double> ms;       // of the set on the model, when both are known and stable
};

// From a run file (or a CSV trace or export read as one): Ms from its model
// and set.
ReportRun reportRunOf(const std::string& name, const RunFile& run);
// From the window's history: its model and Ms as the history found them.
ReportRun reportRunOf(const std::string& name, const Run& run);

// The set in a line, its type first and then each field the type sends:
// "PSD  W 5 V  Tvz 0.1 s  K 2  Ti 0.5 s  ..."; "set unknown" without one.
std::string reportSetText(const std::optional<regSettings_float>& settings);

}  // namespace kestrion
