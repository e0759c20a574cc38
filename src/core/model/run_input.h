// The runs that the file commands (analyze, plot, report, identify, suggest,
// bode) take, all read the same way: a word is
//   @last, @1, @2, ...  the newest run of the library, the second newest, ...
//   NAME.json           a run file (any file that starts with '{')
//   NAME.csv            a CSV trace (trace_csv.h)
//   anything else       an export file
// A run file and a CSV trace carry their sampling period; an export file
// carries none, and takes `fallbackPeriod` (the command's --tvz), as does a
// run whose period is unknown.
//
// Contract:
// - Errors: a code, the line at fault where one is, and a sentence
//   (runInputErrorText); `out` is unchanged on failure.
// - Threading: the caller's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/board_records.h"
#include "model/export_files.h"
#include "model/export_reader.h"
#include "model/run_file.h"
#include "model/run_library.h"

namespace kestrion {

enum class RunInputKind { RunFile, Csv, Export };

struct RunInput {
  std::string name;  // as given, or the library's file name for @N
  std::string path;  // the file read
  RunInputKind kind = RunInputKind::RunFile;
  RunFile run;
};

enum class RunInputError { Ok, NoLibrary, NotInLibrary, BadLibraryWord, RunFile, Csv, Export };

struct RunInputProblem {
  RunInputError error = RunInputError::Ok;
  RunFileError runFile = RunFileError::Ok;
  ExportReadError exportFile = ExportReadError::Ok;
  int line = 0;  // the line at fault, or 0
};

// "@last: the library holds 2 runs.", "x.txt: line 4: ..." and the like.
std::string runInputErrorText(const std::string& word, const RunInputProblem& problem);

// `library` may be null: then @N words fail with NoLibrary. `files` tells
// whether the file is a plain one before it is opened.
bool readRunInput(const std::string& word, RunLibrary* library, ExportFiles& files,
                  std::optional<double> fallbackPeriod, RunInput& out, RunInputProblem& problem);

// An export file holds no count requested: the ids up to its highest one
// stand for it, so that a gap inside shows as missing.
unsigned requestedOfSamples(const std::vector<StepSample>& samples);

}  // namespace kestrion
