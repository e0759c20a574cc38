// XDG_RUNTIME_DIR pointed at a fresh private folder while the object lives,
// so the board aliases a test makes or looks for are its own; the previous
// value comes back when the object goes, before the folder is removed.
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
    if (dir_.made()) setenv("XDG_RUNTIME_DIR", dir_.string().c_str(), 1);
  }
  ~RuntimeDir() {
    if (saved_)
      setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }
  RuntimeDir(const RuntimeDir&) = delete;
  RuntimeDir& operator=(const RuntimeDir&) = delete;

  bool made() const { return dir_.made(); }
  std::string string() const { return dir_.string(); }
  // Where the program keeps its aliases under this runtime folder.
  std::string aliasFolder() const { return dir_.string() + "/kestrion"; }

 private:
  TempDir dir_;
  std::optional<std::string> saved_;
};

}  // namespace kestrion::test
