// The export file's platform half on POSIX: a temporary file in the folder
// of the file the target stands for, renamed over that file once it is
// complete and synced.
//
// Contract:
// - A symbolic link is followed (up to 40 links): the temporary goes beside
//   the file the link leads to and replaces that file; the link stays.
// - The temporary is named .kestrion-XXXXXX, so a target of any length the
//   folder takes gets one.
// - With Links::Refused (a file the program keeps for itself, such as the
//   session store) a target that is a symbolic link gets no temporary
//   (ELOOP) and the rename replaces the name itself, never what it leads to.
// - A target that exists but is not a regular file this process may write
//   gets no temporary. Only a character device (/dev/null, a printer) is
//   written in place: it has no previous content to keep. A FIFO or socket
//   is refused, since opening one without a reader would wait for ever.
// - kindOf follows symbolic links in either mode (stat): a name is asked
//   about to be read, and reading follows them.
// - The temporary takes the permissions of the file it replaces, or those a
//   new file would get (0666 less the umask).
// - Threading: UI thread. The umask is read from /proc/self/status; only
//   where that is missing is it set and put back at once.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "model/export_files.h"

namespace kestrion {

class PosixExportFiles final : public ExportFiles {
 public:
  enum class Links { Followed, Refused };
  explicit PosixExportFiles(Links links = Links::Followed) : links_(links) {}

  std::FILE* createTemporaryBeside(const char* target, char* tmpName,
                                   std::size_t tmpNameSize) override;
  bool isWrittenInPlace(const char* target) override;
  bool commit(std::FILE* file) override;  // fflush, then fsync
  bool replace(const char* tmp, const char* target) override;
  PathKind kindOf(const char* path) override;

 private:
  // The file `target` stands for: links followed, or `target` itself when
  // they are refused (false then when it is a link).
  bool fileBehind(const char* target, std::string& path) const;

  Links links_;
};

}  // namespace kestrion
