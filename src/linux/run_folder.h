// The run library's folder on POSIX: $XDG_DATA_HOME/kestrion/runs/, or
// ~/.local/share/kestrion/runs/ where XDG_DATA_HOME is unset or not an
// absolute path (the XDG base directory rules).
//
// Contract: see RunFolder. The folder is made (0700, and its parents) on the
// first save only; listing a missing folder gives no names. Threading: the
// caller's.
#pragma once

#include <cstdint>
#include <string>

#include "linux/export_files.h"
#include "model/run_folder.h"

namespace kestrion {

class PosixRunFolder final : public RunFolder {
 public:
  // `path` with or without its trailing '/'; empty for none.
  explicit PosixRunFolder(std::string path);

  std::string path() override { return path_; }
  bool make() override;
  std::vector<std::string> list() override;
  bool remove(const std::string& name) override;
  ExportFiles& files() override { return files_; }

 private:
  std::string path_;
  PosixExportFiles files_;
};

// The library's folder as the environment names it; empty when neither
// XDG_DATA_HOME nor HOME gives one.
std::string defaultRunFolderPath();

// "2026-12-21T22:05:13+01:00": the local time of `ms` since 1970 UTC.
std::string localTimeText(std::int64_t ms);

}  // namespace kestrion
