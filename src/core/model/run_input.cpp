// One reader for every command's runs.
#include "model/run_input.h"

#include <algorithm>

#include "model/trace_csv.h"

namespace kestrion {

namespace {

// "@last" is 1, "@3" is 3; 0 for anything else after '@'.
std::size_t libraryIndex(const std::string& word) {
  // Returns the 1-based place of the run, newest first. "@12" gives 1, then 1 * 10 + 2 = 12, while
  // "@", "@0" and "@x" give 0, which readRunInput reports as BadLibraryWord.
  if (word == "@last") return 1;
  std::size_t n = 0;
  for (std::size_t i = 1; i < word.size(); ++i) {
    // The test on n comes before the multiplication, so n stays below 10 * kRunLibraryCapacity +
    // 10 and a long row of digits cannot overflow it.
    if (word[i] < '0' || word[i] > '9' || n > kRunLibraryCapacity) return 0;
    n = n * 10 + static_cast<std::size_t>(word[i] - '0');
  }
  return word.size() > 1 ? n : 0;
}

// Records the code and returns false, so that a caller can fail in one return statement.
bool fail(RunInputProblem& problem, RunInputError error) {
  problem.error = error;
  return false;
}

// Fills only in.kind and in.run. The caller passes in.path as `path`, so this function must not
// change in.path while it still uses the reference.
bool readFile(const std::string& path, ExportFiles& files, std::optional<double> fallbackPeriod,
              RunInput& in, RunInputProblem& problem) {
  problem.exportFile = checkPlainFile(path.c_str(), files);
  if (problem.exportFile != ExportReadError::Ok) return fail(problem, RunInputError::Export);
  std::string bytes;
  bool tooLarge = false;
  // The kind is not known until the content is read, so the larger of the two limits applies here.
  if (!readWholeFile(path.c_str(), std::max(kMaxRunFileBytes, kMaxExportFileBytes), bytes,
                     &tooLarge)) {
    problem.runFile = tooLarge ? RunFileError::TooLarge : RunFileError::CannotOpen;
    return fail(problem, RunInputError::RunFile);
  }
  // Content decides before the name does: a file whose first non-blank character is '{' is parsed
  // as a run file even when it is called x.csv. An empty or blank file falls through to the test
  // of the name.
  const std::size_t start = bytes.find_first_not_of(" \t\r\n");
  if (start != std::string::npos && bytes[start] == '{') {
    in.kind = RunInputKind::RunFile;
    problem.runFile = parseRunFile(bytes.data(), bytes.size(), in.run);
    if (problem.runFile != RunFileError::Ok) return fail(problem, RunInputError::RunFile);
    // The run's own period wins. The fallback fills in only a missing one, and completeRun follows
    // because the run has changed.
    if (!in.run.period && fallbackPeriod) {
      in.run.period = fallbackPeriod;
      completeRun(in.run);
    }
    return true;
  }
  if (isCsvName(path.c_str())) {
    in.kind = RunInputKind::Csv;
    std::optional<double> period;
    if (!parseTraceCsv(bytes.data(), bytes.size(), in.run.samples, period, &problem.line))
      return fail(problem, RunInputError::Csv);
    // As with a run file, the period in the CSV goes before the fallback. Both may be absent, and
    // the run then stays without a period.
    in.run.period = period ? period : fallbackPeriod;
  } else {
    in.kind = RunInputKind::Export;
    std::vector<floatMeasData> records;
    problem.exportFile = parseExportText(bytes.data(), bytes.size(), records, &problem.line);
    if (problem.exportFile != ExportReadError::Ok) return fail(problem, RunInputError::Export);
    in.run.samples = stepSamplesOf(records.data(), static_cast<unsigned>(records.size()));
    in.run.period = fallbackPeriod;
  }
  // Neither format gives a requested count here, so it is derived from the samples, before
  // completeRun sees the run.
  in.run.requested = requestedOfSamples(in.run.samples);
  completeRun(in.run);
  return true;
}

}  // namespace

unsigned requestedOfSamples(const std::vector<StepSample>& samples) {
  // The last sample stands for the highest number, so the samples must be in ascending order.
  // Samples 0, 1 and 4 give max(3, 4 + 1) = 5, which leaves 2 and 3 to show as missing;
  // MEAS_BUFF_LEN caps the result.
  const unsigned highest = samples.empty() ? 0 : samples.back().number;
  return std::min<unsigned>(MEAS_BUFF_LEN, std::max<unsigned>(samples.size(), highest + 1));
}

std::string runInputErrorText(const std::string& word, const RunInputProblem& problem) {
  const std::string at = word + (problem.line > 0 ? ":" + std::to_string(problem.line) : "") + ": ";
  switch (problem.error) {
    case RunInputError::Ok:
      return word + ": read.";
    case RunInputError::NoLibrary:
      return word + ": there is no run library here.";
    case RunInputError::NotInLibrary:
      return word + ": the run library holds fewer runs.";
    case RunInputError::BadLibraryWord:
      return word + ": give @last or @N, N from 1 for the newest run.";
    case RunInputError::RunFile:
      return at + runFileErrorText(problem.runFile);
    case RunInputError::Csv:
      return at + "Not a trace in CSV (" + kTraceCsvHeader + ").";
    case RunInputError::Export:
      return at + exportReadErrorText(problem.exportFile);
  }
  return word + ": unknown error.";
}

bool readRunInput(const std::string& word, RunLibrary* library, ExportFiles& files,
                  std::optional<double> fallbackPeriod, RunInput& out, RunInputProblem& problem) {
  problem = RunInputProblem{};
  // Everything is built in a local and moved to `out` at the very end, which keeps `out` unchanged
  // on each failing return.
  RunInput in;
  in.name = word;
  in.path = word;
  if (!word.empty() && word[0] == '@') {
    const std::size_t index = libraryIndex(word);
    // The word is checked before the library, so a malformed word is reported as such even when
    // there is no library.
    if (index == 0) return fail(problem, RunInputError::BadLibraryWord);
    if (library == nullptr) return fail(problem, RunInputError::NoLibrary);
    // The list is newest first and holds at most `index` names, so the wanted run is its last: @3
    // needs three names and takes names[2].
    const std::vector<std::string> names = library->newest(index);
    if (names.size() < index) return fail(problem, RunInputError::NotInLibrary);
    in.name = names[index - 1];
    in.path = library->pathOf(in.name);
  }
  if (!readFile(in.path, files, fallbackPeriod, in, problem)) return false;
  out = std::move(in);
  return true;
}

}  // namespace kestrion
