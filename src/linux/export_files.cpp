// Temporary export files beside the file a target stands for, and the
// rename over that file.
#include "linux/export_files.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace kestrion {

namespace {

// The process's umask as Linux shows it; else by setting it and back, which
// another thread creating a file at that moment would feel.
mode_t processUmask() {
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr)
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask);
  }
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

mode_t newFileMode() {
  return 0666 & ~processUmask();
}

// As many links as the kernel follows in one path before it gives up.
constexpr int kMaxLinks = 40;

// The folder part of `path`, with its final '/', or "" for a bare name.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The path of the file `target` stands for: symbolic links followed, each
// relative one from the folder it lies in. That file need not exist (a link
// to a file not yet written). False on a loop or an unreadable link.
bool linksFollowed(const char* target, std::string& path) {
  path = target;
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char contents[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), contents, sizeof contents);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof contents)) return false;
    const std::string link(contents, static_cast<std::size_t>(n));
    path = link[0] == '/' ? link : folderOf(path) + link;
  }
  errno = ELOOP;
  return false;
}

}  // namespace

bool PosixExportFiles::fileBehind(const char* target, std::string& path) const {
  if (links_ == Links::Followed) return linksFollowed(target, path);
  path = target;
  struct stat st;
  if (lstat(target, &st) == 0 && S_ISLNK(st.st_mode)) {
    errno = ELOOP;
    return false;
  }
  return true;
}

std::FILE* PosixExportFiles::createTemporaryBeside(const char* target, char* tmpName,
                                                   std::size_t tmpNameSize) {
  std::string file;
  if (!fileBehind(target, file)) return nullptr;
  struct stat existing;
  mode_t mode;
  if (lstat(file.c_str(), &existing) == 0) {
    // Renaming over anything but a plain writable file would replace a
    // device or overrule the file's permissions.
    if (!S_ISREG(existing.st_mode) || faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0)
      return nullptr;
    mode = existing.st_mode & 0777;
  } else if (errno == ENOENT) {
    mode = newFileMode();
  } else {
    return nullptr;
  }

  // A short name of fixed form keeps the temporary in the file's folder
  // whatever the length of the file's own name.
  const std::string pattern = folderOf(file) + ".kestrion-XXXXXX";
  if (pattern.size() >= tmpNameSize) return nullptr;
  pattern.copy(tmpName, pattern.size());
  tmpName[pattern.size()] = '\0';
  const int fd = mkstemp(tmpName);
  if (fd < 0) return nullptr;
  std::FILE* stream = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
  if (stream == nullptr) {
    close(fd);
    unlink(tmpName);
  }
  return stream;
}

bool PosixExportFiles::isWrittenInPlace(const char* target) {
  struct stat st;
  return links_ == Links::Followed && stat(target, &st) == 0 && S_ISCHR(st.st_mode);
}

bool PosixExportFiles::commit(std::FILE* file) {
  return std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}

bool PosixExportFiles::replace(const char* tmp, const char* target) {
  std::string file;
  return fileBehind(target, file) && std::rename(tmp, file.c_str()) == 0;
}

PathKind PosixExportFiles::kindOf(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Unknown;
  return S_ISREG(st.st_mode) ? PathKind::PlainFile : PathKind::NotAFile;
}

}  // namespace kestrion
