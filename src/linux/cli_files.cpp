// Files by device and inode, for kestrion-cli's output checks on Linux.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/file_identity.h"

namespace kestrion::cli {

// Splits paths at the last '/' and identifies files by device and inode, so that two spellings of
// one existing file give the same identity. A file not yet made is identified by its folder's
// device and inode plus its base name. A bare name lies in "." and "/x" in "/".
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool endsInSeparator(const std::string& path) {
  return !path.empty() && path.back() == '/';
}

bool pathTooLong(const std::string& path) {
  // NAME_MAX leaves out the terminating null and PATH_MAX counts it, hence > for the one and >=
  // for the other.
  return baseOf(path).size() > NAME_MAX || path.size() >= PATH_MAX;
}

PathKind pathKind(const std::string& path) {
  // stat follows links, so a link to a folder counts as Folder; a failure of any kind, not only
  // absence, gives Missing.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return PathKind::Missing;
  return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::Other;
}

bool identifyFile(const std::string& path, FileIdentity& id) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    id = FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                      std::string()};
    return true;
  }
  // A link to a file not yet made stands for that file.
  std::string file = path;
  char target[PATH_MAX];
  const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
  if (n > 0) {
    const std::string link(target, static_cast<std::size_t>(n));
    // A relative link is read from the folder it lies in: out/a pointing to b gives out/b.
    file = link[0] == '/' ? link : folderOf(path) + "/" + link;
  }
  if (stat(folderOf(file).c_str(), &st) != 0) return false;
  id = FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                    baseOf(file)};
  return true;
}

}  // namespace kestrion::cli
