// Temporary export files beside their target, and the rename over it.
#include "export_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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

}  // namespace

std::FILE* PosixExportFiles::createTemporaryBeside(const char* target, char* tmpName,
                                                   std::size_t tmpNameSize) {
  struct stat existing;
  mode_t mode;
  if (lstat(target, &existing) == 0) {
    // Renaming over anything but a plain writable file would replace what
    // the user meant to write into (a link's file, a device) or overrule its
    // permissions.
    if (!S_ISREG(existing.st_mode) || faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) != 0)
      return nullptr;
    mode = existing.st_mode & 0777;
  } else if (errno == ENOENT) {
    mode = newFileMode();
  } else {
    return nullptr;
  }

  // The target's name plus a unique suffix keeps the temporary in its folder.
  const int length = std::snprintf(tmpName, tmpNameSize, "%s.XXXXXX", target);
  if (length < 0 || static_cast<std::size_t>(length) >= tmpNameSize) return nullptr;
  const int fd = mkstemp(tmpName);
  if (fd < 0) return nullptr;
  std::FILE* file = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
  if (file == nullptr) {
    close(fd);
    unlink(tmpName);
  }
  return file;
}

bool PosixExportFiles::commit(std::FILE* file) {
  return std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}

bool PosixExportFiles::replace(const char* tmp, const char* target) {
  return std::rename(tmp, target) == 0;
}

}  // namespace kestrion
