// The trace as comma-separated values, for a spreadsheet or pandas: a block
// of '#' comment lines with the settings and the sampling period, then
//   time_s,sample,W_V,Y_V,U_V
// and one line a sample, '.' the decimal point whatever the locale, lines
// ending in LF. time_s is sample × T, empty when T is unknown.
//
// Contract:
// - Errors: parseTraceCsv returns false (the line at fault in *line) and
//   leaves its outputs unchanged.
// - Bounded: at most kMaxExportFileBytes and MEAS_BUFF_LEN samples.
// - Threading: pure functions, any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/settings.h"
#include "model/step_analysis.h"

namespace kestrion {

constexpr const char* kTraceCsvHeader = "time_s,sample,W_V,Y_V,U_V";

// True when `name` ends in ".csv" (any case): the export takes this form.
bool isCsvName(const char* name);

std::string traceCsvText(const std::vector<StepSample>& samples,
                         const std::optional<regSettings_float>& settings,
                         std::optional<double> period);

// Reads the samples back, and T from the "# Tvz" comment when one is there.
bool parseTraceCsv(const char* text, std::size_t size, std::vector<StepSample>& samples,
                   std::optional<double>& period, int* line);

}  // namespace kestrion
