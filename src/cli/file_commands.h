// The commands of kestrion-cli that work on files and need no port:
// analyze (step metrics of runs), identify (their plant's model and a
// suggested set), plot and report (the report page of runs) and runs (the run library's
// list), and the report image of a measurement just taken (measure --plot).
// Runs are read by model/run_input.h.
//
// Contract:
// - Errors: each returns an exit code (exit_codes.h) and says why on `err`;
//   a file that cannot be read does not stop analyze from reporting the
//   others. An image is written like the export: on failure the previous
//   file stays as it was.
// - Threading: the caller's.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "model/board_records.h"
#include "model/export_files.h"
#include "model/identification.h"
#include "model/relay_analysis.h"
#include "model/run_file.h"
#include "model/run_library.h"

namespace kestrion::cli {

struct FileIo {
  std::FILE* out;
  std::FILE* err;
  bool json;
  RunLibrary* library = nullptr;  // for @last and @N, and runs; null: none
};

int runAnalyze(const Command& command, ExportFiles& files, const FileIo& io);
// identify: the plant's model of each export file (a step run from rest,
// sampled every --tvz), its fit error and warnings, and the SIMC suggestion
// as the board would take it. A file that identifies nothing says why and
// gives kExitTuneFailed; one that cannot be read kExitBadInput.
int runIdentify(const Command& command, ExportFiles& files, const FileIo& io);
int runPlot(const Command& command, ExportFiles& files, const FileIo& io);
int runRuns(const FileIo& io);
// The plant identified from the first file and fitted to all of them
// (plant_refit.h), then the search (model_search.h) from a PSD set at the
// first file's W and --tvz.
int runSuggest(const Command& command, ExportFiles& files, const FileIo& io);

// The set the emulated board holds at power-on, which bode takes for files
// whose set nothing on the command line says.
regSettings_float boardPowerOnSet();

// `base`: the set the files ran with before the command's NAME=VALUE
// settings; `relayPoints`: the points of the relay runs so far.
int runBode(const Command& command, const regSettings_float& base,
            const std::vector<FrequencyPoint>& relayPoints, ExportFiles& files, const FileIo& io);

// The plant of the step run `word` (model/run_input.h): a run file's own
// model as it is kept (`fromFile`), else identified at the run's own
// sampling period or else `fallbackPeriod`; on failure the identification's
// error is set, or false is returned with `why` saying what kept the run
// from being read.
bool plantOfRun(const std::string& word, RunLibrary* library, ExportFiles& files,
                double fallbackPeriod, Identification& out, bool& fromFile, std::string& why);

// The report of one measurement, `name` in its legend: `run` needs its
// samples, period, count requested and set (when known); its figures are
// computed here.
int plotMeasurement(const std::string& outPath, const std::string& name, RunFile run,
                    ExportFiles& files, const FileIo& io);

}  // namespace kestrion::cli
