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

// The path of the file `target` stands for: a symbolic link (a reparse
// point) is followed to its file, anything else is `target` itself.
bool fileBehind(const char* target, char* file, std::size_t size) {
  const DWORD attributes = GetFileAttributesA(target);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (std::strlen(target) + 1 > size) return false;
    std::strcpy(file, target);
    return true;
  }
  const HANDLE handle =
      CreateFileA(target, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const DWORD length =
      GetFinalPathNameByHandleA(handle, file, static_cast<DWORD>(size), FILE_NAME_NORMALIZED);
  CloseHandle(handle);
  return length != 0 && length < size;
}

}  // namespace

std::FILE* Win32ExportFiles::createTemporaryBeside(const char* target, char* tmpName,
                                                   std::size_t tmpNameSize) {
  char file[MAX_PATH];
  if (!fileBehind(target, file, sizeof file)) return nullptr;
  // Something that is there but no plain writable file (a folder, a device,
  // a read-only file) gets no temporary: replacing it would overrule what it is.
  const DWORD attributes = GetFileAttributesA(file);
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)))
    return nullptr;
  char folder[MAX_PATH];
  char name[MAX_PATH];
  if (tmpNameSize < MAX_PATH || !folderOf(file, folder, sizeof folder)) return nullptr;
  // kesXXXX.tmp: short, so a long target name leaves room for it.
  if (GetTempFileNameA(folder, "kes", 0, name) == 0) return nullptr;
  std::FILE* stream = std::fopen(name, "wb");
  if (stream == nullptr) {
    DeleteFileA(name);
    return nullptr;
  }
  std::strcpy(tmpName, name);
  return stream;
}

bool Win32ExportFiles::isWrittenInPlace(const char* target) {
  // A device (NUL, COM1) or a pipe: nothing there to keep.
  const HANDLE handle = CreateFileA(target, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(handle);
  CloseHandle(handle);
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

bool Win32ExportFiles::commit(std::FILE* file) {
  return std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
}

bool Win32ExportFiles::replace(const char* tmp, const char* target) {
  char file[MAX_PATH];
  return fileBehind(target, file, sizeof file) &&
         MoveFileExA(tmp, file, MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace kestrion
