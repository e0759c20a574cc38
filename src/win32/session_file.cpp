/*
 * Loads and stores the session's bytes at one path and refuses a path that is itself a link.
 * read() checks the path, then asks the opened handle again, since the file may be replaced in
 * between. write() makes the folder if needed and leaves the replacing to writeFileAtomically.
 */
#include "win32/session_file.h"

#include "model/atomic_file.h"
#include "win32/export_files.h"
#include "win32/win_api.h"

namespace kestrion {

namespace {

// The invalid value has all bits set, so without the first test a missing file would pass for a
// link and write() could never create it.
bool isLink(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

SessionFault Win32SessionFile::read(std::string* bytes) {
  bytes->clear();
  const DWORD attributes = GetFileAttributesA(path_.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // No file or folder yet is no fault: the caller gets None and empty bytes.
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? SessionFault::None
               : SessionFault::Unreadable;
  }
  if (isLink(attributes)) return SessionFault::Link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return SessionFault::NotPlainFile;
  // The link itself were it made meanwhile, never what it leads to.
  const HANDLE file = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return SessionFault::Unreadable;
  SessionFault fault = SessionFault::None;
  BY_HANDLE_FILE_INFORMATION info{};
  LARGE_INTEGER size{};
  // Asked first, because size and attributes mean something only for a file on disk.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    fault = SessionFault::NotPlainFile;
  } else if (!GetFileInformationByHandle(file, &info) || !GetFileSizeEx(file, &size)) {
    fault = SessionFault::Unreadable;
  } else if (isLink(info.dwFileAttributes)) {
    fault = SessionFault::Link;
  } else if (size.QuadPart > static_cast<LONGLONG>(kMaxSessionBytes)) {
    fault = SessionFault::TooLarge;
  } else {
    // One byte more than the bound tells a store that grew meanwhile.
    bytes->resize(kMaxSessionBytes + 1);
    // One call may deliver less than asked, so reading goes on until the buffer is full or a call
    // gives nothing.
    DWORD got = 0;
    DWORD n = 0;
    while (
        got < bytes->size() &&
        ReadFile(file, bytes->data() + got, static_cast<DWORD>(bytes->size() - got), &n, nullptr) &&
        n > 0)
      got += n;
    if (got > kMaxSessionBytes) fault = SessionFault::TooLarge;
    // Cuts the buffer to what was read, or to nothing on a fault, so no partial store gets out.
    bytes->resize(fault == SessionFault::None ? got : 0);
  }
  CloseHandle(file);
  return fault;
}

SessionFault Win32SessionFile::write(const std::string& bytes) {
  const std::size_t slash = path_.find_last_of("\\/");
  if (slash == std::string::npos) return SessionFault::NoFolder;
  const std::string folder = path_.substr(0, slash);
  // Creates the last folder of the path only; its parent must exist. One that is already there is
  // fine.
  if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return SessionFault::NoFolder;
  // The export's files follow a link to its file; the store never does.
  if (isLink(GetFileAttributesA(path_.c_str()))) return SessionFault::LinkNotWritten;
  Win32ExportFiles files;
  return writeFileAtomically(path_.c_str(), bytes.data(), bytes.size(), files)
             ? SessionFault::None
             : SessionFault::Unwritable;
}

std::string defaultSessionPath() {
  char base[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("APPDATA", base, sizeof base);
  // The call returns 0 for an unset variable and the size it needs when the buffer is too small,
  // so both leave the path empty.
  if (length == 0 || length >= sizeof base) return {};
  return std::string(base) + "\\Kestrion\\kestrion.ini";
}

}  // namespace kestrion
