#include "win32/run_folder.h"

#include <windows.h>

namespace kestrion {

Win32RunFolder::Win32RunFolder(std::string path) : path_(std::move(path)) {
  if (path_.empty() || (path_.back() != '\\' && path_.back() != '/')) path_ += '\\';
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
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      names.emplace_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

bool Win32RunFolder::remove(const std::string& name) {
  return DeleteFileA((path_ + name).c_str()) != 0;
}

std::string defaultRunFolderPath() {
  char base[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("LOCALAPPDATA", base, sizeof base);
  if (length == 0 || length >= sizeof base) return {};
  return std::string(base) + "\\Kestrion\\runs\\";
}

}  // namespace kestrion
