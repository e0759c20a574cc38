/*
 * Keeps a folder path that is either empty or ends in a separator, so that file names can simply
 * be appended to it. The folder is not created until make() is called; list() gives no names while
 * it does not exist. The free functions supply the default path and the time text.
 */
#include "win32/run_folder.h"

#include <windows.h>

namespace kestrion {

namespace {

constexpr uint64_t kTicksPerMs = 10000;              // FILETIME counts 100 ns
constexpr uint64_t kMsFrom1601 = 11644473600000ULL;  // to 1970

}  // namespace

Win32RunFolder::Win32RunFolder(std::string path) : path_(std::move(path)) {
  if (!path_.empty() && path_.back() != '\\' && path_.back() != '/') path_ += '\\';
}

bool Win32RunFolder::make() {
  // Each parent in turn, past the drive ("C:\").
  for (std::size_t at = path_.find_first_of("\\/", 3); at != std::string::npos;
       at = path_.find_first_of("\\/", at + 1)) {
    const std::string part = path_.substr(0, at);
    if (!CreateDirectoryA(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
  }
  const DWORD attributes = GetFileAttributesA(path_.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<std::string> Win32RunFolder::list() {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((path_ + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    // Also leaves out the "." and ".." entries.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      names.emplace_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

bool Win32RunFolder::remove(const std::string& name) {
  return DeleteFileA((path_ + name).c_str()) != 0;
}

std::string localTimeText(std::int64_t ms) {
  const uint64_t ticks = (static_cast<uint64_t>(ms) + kMsFrom1601) * kTicksPerMs;
  const FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  FILETIME local;
  SYSTEMTIME time;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &time)) return "";
  const uint64_t localTicks =
      (static_cast<uint64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
  // The offset is the local clock minus UTC, so it fits the time printed. One hour is 36000000000
  // ticks; divided by 600000000 ticks a minute that is 60, printed as +01:00, and -210 minutes as
  // -03:30.
  const long long offsetMinutes =
      (static_cast<long long>(localTicks) - static_cast<long long>(ticks)) / (kTicksPerMs * 60000);
  const long long magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  char text[40];
  wsprintfA(text, "%04u-%02u-%02uT%02u:%02u:%02u%c%02u:%02u", time.wYear, time.wMonth, time.wDay,
            time.wHour, time.wMinute, time.wSecond, offsetMinutes < 0 ? '-' : '+',
            static_cast<unsigned>(magnitude / 60), static_cast<unsigned>(magnitude % 60));
  return text;
}

std::string defaultRunFolderPath() {
  char base[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("LOCALAPPDATA", base, sizeof base);
  // 0 means not set or empty. For a buffer that is too small the call returns the size needed,
  // which the second test catches.
  if (length == 0 || length >= sizeof base) return {};
  return std::string(base) + "\\Kestrion\\runs\\";
}

}  // namespace kestrion
