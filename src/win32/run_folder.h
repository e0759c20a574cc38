// The run library's folder on Win32: %LOCALAPPDATA%\Kestrion\runs\, made
// on the first save; names through the ANSI calls, as the export's are.
//
// Contract: see RunFolder. Threading: the caller's.
#pragma once

#include <cstdint>
#include <string>

#include "model/run_folder.h"
#include "win32/export_files.h"

namespace kestrion {

class Win32RunFolder final : public RunFolder {
 public:
  // `path` with or without its trailing '\'; empty for none.
  explicit Win32RunFolder(std::string path);

  std::string path() override { return path_; }
  bool make() override;
  std::vector<std::string> list() override;
  bool remove(const std::string& name) override;
  ExportFiles& files() override { return files_; }

 private:
  std::string path_;
  Win32ExportFiles files_;
};

// The library's folder as the environment names it; empty when
// LOCALAPPDATA is not set.
std::string defaultRunFolderPath();

// "2026-12-21T22:05:13+01:00": the local time of `ms` since 1970 UTC.
std::string localTimeText(std::int64_t ms);

}  // namespace kestrion
