// What the run library needs from the platform's files: the library's
// folder, made when missing, the names of the files in it, and removing one.
//
// Contract:
// - Errors: each call reports failure in its result.
// - Names are file names inside the folder (UTF-8), never paths.
// - Threading: the caller's; one thread at a time.
#pragma once

#include <string>
#include <vector>

#include "model/export_files.h"

namespace kestrion {

class RunFolder {
 public:
  virtual ~RunFolder() = default;
  // The folder's path, ending in the platform's separator.
  virtual std::string path() = 0;
  // Makes the folder and its parents where they are missing; true when it
  // exists afterwards.
  virtual bool make() = 0;
  // The names of the regular files in the folder, in no order; empty when
  // the folder is missing or cannot be read.
  virtual std::vector<std::string> list() = 0;
  virtual bool remove(const std::string& name) = 0;
  // The files of atomic writes into the folder.
  virtual ExportFiles& files() = 0;
};

}  // namespace kestrion
