// XDG_RUNTIME_DIR and XDG_DATA_HOME pointed at a fresh private folder while
// the object lives, so the board aliases and the run library a test makes or
// looks for are its own; the previous values come back when the object goes,
// before the folder is removed.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "common/temp_dir.h"

namespace kestrion::test {

class RuntimeDir {
 public:
  explicit RuntimeDir(const std::string& name) : dir_(name) {
    if (const char* value = std::getenv("XDG_RUNTIME_DIR")) saved_ = value;
    if (const char* value = std::getenv("XDG_DATA_HOME")) savedData_ = value;
    if (dir_.made()) {
      setenv("XDG_RUNTIME_DIR", dir_.string().c_str(), 1);
      setenv("XDG_DATA_HOME", (dir_.string() + "/data").c_str(), 1);
    }
  }
  ~RuntimeDir() {
    restore("XDG_RUNTIME_DIR", saved_);
    restore("XDG_DATA_HOME", savedData_);
  }
  RuntimeDir(const RuntimeDir&) = delete;
  RuntimeDir& operator=(const RuntimeDir&) = delete;

  bool made() const { return dir_.made(); }
  std::string string() const { return dir_.string(); }
  // Where the program keeps its aliases under this runtime folder.
  std::string aliasFolder() const { return dir_.string() + "/kestrion"; }
  // The run library under this folder.
  std::string runLibrary() const { return dir_.string() + "/data/kestrion/runs"; }

 private:
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }

  TempDir dir_;
  std::optional<std::string> saved_, savedData_;
};

}  // namespace kestrion::test
