// The export's temporary file and its replacement of the target, on Win32:
// GetTempFileNameA in the target's folder, written through to the disk, then
// MoveFileExA over the target.
//
// Contract: see ExportFiles. UI thread only; no state.
#pragma once

#include "UI_export.h"

namespace kestrion {

class Win32ExportFiles : public ExportFiles {
 public:
  std::FILE* createTemporaryBeside(const char* target, char* tmpName,
                                   std::size_t tmpNameSize) override;
  bool commit(std::FILE* file) override;  // fflush, then _commit (FlushFileBuffers)
  bool replace(const char* tmp, const char* target) override;
};

}  // namespace kestrion
