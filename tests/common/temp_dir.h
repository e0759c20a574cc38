// A fresh private folder (mode 0700) for one test, removed with all it holds
// when the object goes. On Windows, mkdtemp comes from win32/posix_compat.h.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace kestrion::test {

class TempDir {
 public:
  // Makes <temporary folder>/kestrion-<name>-XXXXXX; made() is false when no
  // folder could be made.
  explicit TempDir(const std::string& name) {
    std::string pattern = (base() / ("kestrion-" + name + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (made()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  bool made() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }
  std::string string() const { return path_.string(); }

 private:
  static std::filesystem::path base() {
#ifdef _WIN32
    return std::filesystem::temp_directory_path();
#else
    return "/tmp";  // not TMPDIR: some tests reach it after dropping privileges
#endif
  }

  std::filesystem::path path_;
};

}  // namespace kestrion::test
