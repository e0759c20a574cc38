// The export file's platform half on POSIX: a temporary file beside the
// target, renamed over it once it is complete and synced.
//
// Contract:
// - A target that exists but is not a regular file this process may write
//   (a symbolic link, a device, a read-only file) gets no temporary: the
//   export then writes it in place, or fails, as opening it allows.
// - The temporary takes the permissions of the file it replaces, or those a
//   new file would get (0666 less the umask).
// - Threading: UI thread. The umask is read from /proc/self/status; only
//   where that is missing is it set and put back at once.
#pragma once

#include <cstddef>
#include <cstdio>

#include "UI_export.h"

namespace kestrion {

class PosixExportFiles final : public ExportFiles {
 public:
  std::FILE* createTemporaryBeside(const char* target, char* tmpName,
                                   std::size_t tmpNameSize) override;
  bool commit(std::FILE* file) override;  // fflush, then fsync
  bool replace(const char* tmp, const char* target) override;
};

}  // namespace kestrion
