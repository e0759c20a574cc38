// Files as the system knows them, for telling a run's outputs and inputs
// apart before it starts (output_names.h). Each system has its own
// (src/linux/cli_files.cpp: device and inode, links followed;
// src/win32/cli_files.cpp: volume serial and file index, names in any case).
//
// Contract:
// - identifyFile: a file that exists is known by its identity with an empty
//   name; one not yet made by its folder's identity and its own name (a
//   link to one not yet made, by what it leads to). False when the folder
//   cannot be looked at.
// - folderOf and baseOf split at the system's separators ('/'; on Windows
//   '\' too); a name without one is in ".".
// - Errors: as said. Threading: no state.
#pragma once

#include <cstdint>
#include <string>

namespace kestrion::cli {

struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  std::string name;  // empty for a file that exists
  bool operator==(const FileIdentity& o) const {
    return volume == o.volume && index == o.index && name == o.name;
  }
};

bool identifyFile(const std::string& path, FileIdentity& id);

enum class PathKind { Missing, Folder, Other };
PathKind pathKind(const std::string& path);

std::string folderOf(const std::string& path);
std::string baseOf(const std::string& path);
// Whether the name or the whole path is longer than the system takes.
bool pathTooLong(const std::string& path);
// Whether the name ends in a separator, and so names no file.
bool endsInSeparator(const std::string& path);

}  // namespace kestrion::cli
