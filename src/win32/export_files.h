// The export's temporary file and its replacement of the target, on Win32:
// GetTempFileNameA (kesXXXX.tmp) in the folder of the file the target stands
// for, a symbolic link followed to its file, written through to the disk,
// then MoveFileExA over that file. Only a device or a pipe is written in
// place; a folder or a read-only file gets no temporary and is not written.
// kindOf takes a name as the C library's fopen does (the ANSI code page), so
// that what it calls a plain file is the file the reader then opens; only a
// name on a disk is one (GetFileType), so NUL, COM1 and pipes are not.
//
// Contract: see ExportFiles. UI thread only; no state.
#pragma once

#include "model/export_files.h"

namespace kestrion {

class Win32ExportFiles : public ExportFiles {
 public:
  std::FILE* createTemporaryBeside(const char* target, char* tmpName,
                                   std::size_t tmpNameSize) override;
  bool isWrittenInPlace(const char* target) override;
  bool commit(std::FILE* file) override;  // fflush, then _commit (FlushFileBuffers)
  bool replace(const char* tmp, const char* target) override;
  PathKind kindOf(const char* path) override;
};

}  // namespace kestrion
