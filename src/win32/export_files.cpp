// Writing the export beside its target and moving it into place.
#include "win32/export_files.h"

#include <io.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "win32/win_api.h"
// After <windows.h>, which it needs.
#include <winioctl.h>  // NOLINT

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

// As a symbolic link's reparse data holds its target (the public part of
// the system's REPARSE_DATA_BUFFER).
struct SymbolicLinkData {
  ULONG tag;
  USHORT dataLength;
  USHORT reserved;
  USHORT substituteOffset;
  USHORT substituteLength;
  USHORT printOffset;
  USHORT printLength;
  ULONG flags;
  WCHAR path[1];
};
constexpr ULONG kRelativeLink = 1;  // SYMLINK_FLAG_RELATIVE
constexpr int kMaxLinks = 31;       // as many as the system follows

enum class Link { None, Followed, Unreadable };

// When `path` is a symbolic link, replaces it by the path the link names.
// Other reparse points (a placeholder of a cloud folder) stand for the file
// itself.
Link followLink(std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return Link::None;
  const HANDLE handle = CreateFileA(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Link::Unreadable;
  alignas(SymbolicLinkData) char buffer[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
  DWORD got = 0;
  const BOOL read = DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer,
                                    sizeof buffer, &got, nullptr);
  CloseHandle(handle);
  const auto* data = reinterpret_cast<const SymbolicLinkData*>(buffer);
  if (!read || got < sizeof(SymbolicLinkData)) return Link::Unreadable;
  if (data->tag != IO_REPARSE_TAG_SYMLINK) return Link::None;
  const std::size_t room = got - offsetof(SymbolicLinkData, path);
  if (static_cast<std::size_t>(data->printOffset) + data->printLength > room)
    return Link::Unreadable;
  char target[MAX_PATH];
  const int length =
      WideCharToMultiByte(CP_ACP, 0, data->path + data->printOffset / 2, data->printLength / 2,
                          target, sizeof target, nullptr, nullptr);
  if (length <= 0) return Link::Unreadable;
  char folder[MAX_PATH];
  if ((data->flags & kRelativeLink) && folderOf(path.c_str(), folder, sizeof folder) &&
      path.find_first_of("\\/:") != std::string::npos)
    path = std::string(folder) + std::string(target, static_cast<std::size_t>(length));
  else
    path.assign(target, static_cast<std::size_t>(length));
  return Link::Followed;
}

// The path of the file `target` stands for: symbolic links followed to
// their file; false on a loop or a link that cannot be read.
bool fileBehind(const char* target, char* file, std::size_t size) {
  std::string path = target;
  for (int links = 0; links <= kMaxLinks; ++links) {
    switch (followLink(path)) {
      case Link::Followed:
        continue;
      case Link::Unreadable:
        return false;
      case Link::None:
        if (path.size() + 1 > size) return false;
        path.copy(file, path.size());
        file[path.size()] = '\0';
        return true;
    }
  }
  return false;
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
  // A character device (NUL, COM1): nothing there to keep. A pipe is no
  // export's place: the write would wait on whoever reads it, or on nobody.
  const HANDLE handle = CreateFileA(target, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(handle);
  CloseHandle(handle);
  return type == FILE_TYPE_CHAR;
}

bool Win32ExportFiles::commit(std::FILE* file) {
  return std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
}

bool Win32ExportFiles::replace(const char* tmp, const char* target) {
  char file[MAX_PATH];
  return fileBehind(target, file, sizeof file) &&
         MoveFileExA(tmp, file, MOVEFILE_REPLACE_EXISTING) != 0;
}

PathKind Win32ExportFiles::kindOf(const char* path) {
  // Opened without access, a file is neither read nor kept from others;
  // backup semantics let a folder open too, so that its attributes tell.
  const HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::Missing
                                                                          : PathKind::Unknown;
  }
  // A device (NUL, COM1) or a pipe is no file on a disk.
  const bool onDisk = GetFileType(handle) == FILE_TYPE_DISK;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = !onDisk || GetFileInformationByHandle(handle, &info);
  CloseHandle(handle);
  if (!known) return PathKind::Unknown;
  return onDisk && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::PlainFile
                                                                       : PathKind::NotAFile;
}

}  // namespace kestrion
