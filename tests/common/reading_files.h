// Export files for tests of the portable code that read real files: what a
// name stands for as the disk tells it, or as a test says for the names it
// lists; nothing is ever written.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "model/export_files.h"

namespace kestrion::test {

inline PathKind kindOnDisk(const char* path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return PathKind::Missing;
  if (error) return PathKind::Unknown;
  return status.type() == std::filesystem::file_type::regular ? PathKind::PlainFile
                                                              : PathKind::NotAFile;
}

struct ReadingFiles : ExportFiles {
  std::FILE* createTemporaryBeside(const char*, char*, std::size_t) override { return nullptr; }
  bool isWrittenInPlace(const char*) override { return false; }
  bool commit(std::FILE*) override { return false; }
  bool replace(const char*, const char*) override { return false; }
  PathKind kindOf(const char* path) override {
    const auto said = kinds.find(path);
    return said != kinds.end() ? said->second : kindOnDisk(path);
  }
  std::map<std::string, PathKind> kinds;  // answers that overrule the disk
};

}  // namespace kestrion::test
