// A run library's folder on the disk for tests of the portable code: a
// folder given by path, listed through std::filesystem, written in place
// (no temporary is needed in a test's own folder).
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/window_doubles.h"
#include "model/run_folder.h"

namespace kestrion::test {

class DiskRunFolder final : public RunFolder {
 public:
  explicit DiskRunFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::string path() override { return (path_ / "").string(); }
  bool make() override {
    std::error_code error;
    std::filesystem::create_directories(path_, error);
    return std::filesystem::is_directory(path_, error);
  }
  std::vector<std::string> list() override {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path_, error))
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    return names;
  }
  bool remove(const std::string& name) override {
    std::error_code error;
    return std::filesystem::remove(path_ / name, error);
  }
  ExportFiles& files() override { return files_; }

 private:
  std::filesystem::path path_;
  NoTemporaryFiles files_{true};
};

}  // namespace kestrion::test
