// A new, empty folder in the system's temporary folder, for a test's files.
#pragma once

#include <string>

#include "win32/win_api.h"

namespace kestrion::test {

// Its path ("C:\users\...\Temp\kxt1a2b.tmp"), or empty when none could be
// made. `prefix` is up to three characters of its name.
inline std::string makeTempFolder(const char* prefix) {
  char base[MAX_PATH];
  char name[MAX_PATH];
  if (GetTempPathA(sizeof base, base) == 0 || GetTempFileNameA(base, prefix, 0, name) == 0)
    return "";
  DeleteFileA(name);
  return CreateDirectoryA(name, nullptr) ? std::string(name) : std::string();
}

}  // namespace kestrion::test
