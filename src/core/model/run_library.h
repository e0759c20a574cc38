// The run library: every measurement's run file in one folder, named by the
// time it was taken (UTC) and its port, so that the names sort by time:
//   20261221T220513.123Z-SIM.kestrion-run.json
// The library keeps the newest kRunLibraryCapacity runs; saving one more
// removes the oldest, and says how many went.
//
// Contract:
// - Errors: save reports failure in its result and leaves the library as it
//   was; the listing skips files that are not named as runs.
// - Cost: listing reads the folder's names only; loading reads the files
//   asked for.
// - Threading: the caller's; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/run_file.h"
#include "model/run_folder.h"

namespace kestrion {

constexpr std::size_t kRunLibraryCapacity = 1000;
constexpr const char* kRunFileSuffix = ".kestrion-run.json";

// The file name of a run taken at `takenAtMs` (ms since 1970 UTC) on `port`
// (characters that no file name may hold become '_'; empty: "unknown").
std::string runFileName(std::int64_t takenAtMs, const std::string& port);

struct RunSaved {
  bool ok = false;
  std::string name;         // the file written
  std::size_t removed = 0;  // older runs removed to keep the capacity
  int systemError = 0;      // when not ok, as for writeFileAtomically
};

class RunLibrary {
 public:
  explicit RunLibrary(RunFolder& folder, std::size_t capacity = kRunLibraryCapacity)
      : folder_(folder), capacity_(capacity) {}

  // Writes the run (atomically) and removes the oldest beyond the capacity.
  // A name already taken gets a number added, so no run replaces another.
  RunSaved save(const RunFile& run);

  // The runs' file names, newest first; at most `count` of them.
  std::vector<std::string> newest(std::size_t count);
  std::string pathOf(const std::string& name) { return folder_.path() + name; }
  RunFileError load(const std::string& name, RunFile& out);

 private:
  RunFolder& folder_;
  std::size_t capacity_;
};

}  // namespace kestrion
