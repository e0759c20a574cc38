// Writing the export beside its target and moving it into place.
#include "export_files.h"

#include <io.h>

#include <cstdio>
#include <cstring>

#include "win_api.h"

namespace kestrion {

namespace {

// The folder part of `path` (up to its last separator) into `folder`, or "."
// for a bare file name; false when it does not fit.
bool folderOf(const char* path, char* folder, std::size_t size) {
  const char* end = nullptr;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') end = p + 1;
  if (end == nullptr) {
    if (size < 2) return false;
    std::strcpy(folder, ".");
    return true;
  }
  const std::size_t length = static_cast<std::size_t>(end - path);
  if (length + 1 > size) return false;
  std::memcpy(folder, path, length);
  folder[length] = '\0';
  return true;
}

}  // namespace

std::FILE* Win32ExportFiles::createTemporaryBeside(const char* target, char* tmpName,
                                                   std::size_t tmpNameSize) {
  // Something that is there but no plain writable file (a folder, a device,
  // a read-only file) is written in place, which reports why it cannot be.
  const DWORD attributes = GetFileAttributesA(target);
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)))
    return nullptr;
  char folder[MAX_PATH];
  char name[MAX_PATH];
  if (tmpNameSize < MAX_PATH || !folderOf(target, folder, sizeof folder)) return nullptr;
  if (GetTempFileNameA(folder, "kes", 0, name) == 0) return nullptr;
  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr) {
    DeleteFileA(name);
    return nullptr;
  }
  std::strcpy(tmpName, name);
  return file;
}

bool Win32ExportFiles::commit(std::FILE* file) {
  return std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
}

bool Win32ExportFiles::replace(const char* tmp, const char* target) {
  return MoveFileExA(tmp, target, MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace kestrion
