// A run file: one measurement described by itself, as JSON, so that it can
// be opened, compared and plotted again without the window that took it.
//
//   {"format": "kestrion-run 1",
//    "host": "kestrion 0.1.0", "port": "SIM",
//    "time": "2026-12-21T22:05:13+01:00", "takenAtMs": 1797890713000,
//    "settings": {"type": "PSD", "regul": 1, "W": 1, "Tvz": 0.1, ...} | "unknown",
//                                        (type for people: "none" for no type)
//    "tvz": 0.1015625 | null,            seconds a sample; null: unknown
//    "requested": 255,
//    "samples": [[id, W, Y, U], ...],     volts (float precision), ascending id
//    "figures": {...},                    StepMetrics by name (metrics_json.h)
//    "model": {"gain", "T1", "T2", "L", "fitErrorPercent"} | null,
//    "notes": ["samples missing: 16, 31..49", "not settled"]}
//
// Readers take the samples, the period and the count requested as the
// truth and compute the figures again from them; the figures in the file
// are for other programs. A later version raises the number after
// "kestrion-run"; this reader refuses a number above its own.
//
// Contract:
// - Errors: parseRunFile returns a code; on any but Ok `out` is unchanged.
// - Bounded: at most kMaxRunFileBytes and MEAS_BUFF_LEN samples.
// - Threading: pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/lag_model.h"
#include "model/settings.h"
#include "model/step_analysis.h"

namespace kestrion {

constexpr const char* kRunFileFormat = "kestrion-run";
constexpr int kRunFileVersion = 1;
constexpr std::size_t kMaxRunFileBytes = 1 << 20;

struct RunModel {
  LagModel model;
  double fitErrorPercent = 0.0;
};

struct RunFile {
  std::string host;       // the program and version that took it
  std::string port;       // as typed; empty when unknown
  std::string localTime;  // the local time it was taken, ISO 8601 with offset
  std::int64_t takenAtMs = 0;
  std::optional<regSettings_float> settings;  // as sent or loaded; nullopt: unknown
  std::optional<double> period;               // T in seconds; nullopt: unknown
  unsigned requested = 0;
  std::vector<StepSample> samples;  // ascending id
  StepMetrics figures;              // of the samples, period and count
  std::optional<RunModel> model;    // when one was identified
  std::vector<std::string> notes;
};

enum class RunFileError {
  Ok,
  CannotOpen,     // the file cannot be opened or read
  TooLarge,       // more than kMaxRunFileBytes
  NotJson,        // not a JSON document
  NotARun,        // no "format" of a run file
  NewerVersion,   // a version this reader does not know
  BadField,       // a field of the wrong kind or out of range
  TooManySamples  // more than MEAS_BUFF_LEN samples
};

// A sentence for the user, without a trailing newline.
const char* runFileErrorText(RunFileError error);

// The notes a run gets from its figures: the missing samples, and
// "oscillating" or "not settled" as the step analysis judges the record.
std::vector<std::string> runNotes(const StepMetrics& figures);

// Fills `figures` (and `notes` when empty) from the samples, the period and
// the count requested.
void completeRun(RunFile& run);

std::string runFileText(const RunFile& run);
RunFileError parseRunFile(const char* text, std::size_t size, RunFile& out);
RunFileError readRunFile(const char* path, RunFile& out);

// Reads a whole file of at most `limit` bytes into `bytes`; false when it
// cannot be read, *tooLarge telling a file over the limit.
bool readWholeFile(const char* path, std::size_t limit, std::string& bytes, bool* tooLarge);

}  // namespace kestrion
