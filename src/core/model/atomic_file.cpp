// A whole file through a temporary beside it.
#include "model/atomic_file.h"

#include <cerrno>
#include <cstdio>

namespace kestrion {

namespace {

// Writes every byte, commits them through `files` when given, and closes;
// true only if all of it succeeded.
bool writeAndClose(std::FILE* file, const void* bytes, std::size_t size, ExportFiles* files) {
  const bool written =
      std::fwrite(bytes, 1, size, file) == size && (files == nullptr || files->commit(file));
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}

// Room for a temporary name beside any target path a host passes.
constexpr std::size_t kTempNameSize = 4096;

}  // namespace

bool writeFileAtomically(const char* path, const void* bytes, std::size_t size, ExportFiles& files,
                         int* systemError) {
  // The errno of the step that failed, taken before the clean-up sets its own.
  const auto failed = [systemError](int error) {
    if (systemError != nullptr) *systemError = error;
    return false;
  };
  char tmpName[kTempNameSize];
  errno = 0;
  if (std::FILE* tmp = files.createTemporaryBeside(path, tmpName, sizeof tmpName)) {
    if (writeAndClose(tmp, bytes, size, &files) && files.replace(tmpName, path)) return true;
    const int error = errno;
    std::remove(tmpName);
    return failed(error);
  }
  // Writing in place empties the file first, and a failure half-way would
  // leave a wreck of it: only a device or the like, with nothing to lose, is
  // written so. Binary, so that the bytes stay as they are.
  const int noTemporary = errno;
  if (!files.isWrittenInPlace(path)) return failed(noTemporary);
  errno = 0;
  std::FILE* file = std::fopen(path, "wb");
  if (file != nullptr && writeAndClose(file, bytes, size, nullptr)) return true;
  return failed(errno);
}

}  // namespace kestrion
