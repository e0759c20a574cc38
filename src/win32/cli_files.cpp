// Files by volume serial number and file index, for kestrion-cli's output
// checks on Windows, where names are told apart in any case.
#include <cctype>

#include "cli/file_identity.h"
#include "win32/win_api.h"

namespace kestrion::cli {

namespace {

// Tells files apart by what they are on disk instead of by how their paths are spelled, and offers
// the path helpers this needs. An existing path is opened just long enough to read its identity. A
// path that does not open is described by its folder's identity and its own upper-cased name, both
// cut out at the last slash of either kind.
std::size_t lastSeparator(const std::string& path) {
  return path.find_last_of("/\\");
}

bool identityOfExisting(const std::string& path, FileIdentity& id) {
  // No access asked: enough to read what the file is, folders included.
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!known) return false;
  id = FileIdentity{info.dwVolumeSerialNumber,
                    (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                    std::string()};
  return true;
}

}  // namespace

std::string folderOf(const std::string& path) {
  const std::size_t slash = lastSeparator(path);
  if (slash == std::string::npos) return ".";
  // The root keeps its slash: "\a.txt" gives "\", where cutting before the slash would give an
  // empty path.
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const std::size_t slash = lastSeparator(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool endsInSeparator(const std::string& path) {
  return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

bool pathTooLong(const std::string& path) {
  return baseOf(path).size() > 255 || path.size() >= MAX_PATH;
}

PathKind pathKind(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder : PathKind::Other;
}

bool identifyFile(const std::string& path, FileIdentity& id) {
  if (identityOfExisting(path, id)) return true;
  // For a missing "out\a.csv" the id is that of "out" with the name "A.CSV", so "OUT\A.csv" gives
  // the same. If the folder does not open either, id stays untouched.
  if (!identityOfExisting(folderOf(path), id)) return false;
  id.name = baseOf(path);
  for (char& c : id.name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return true;
}

}  // namespace kestrion::cli
