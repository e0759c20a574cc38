// What the export needs from the platform's files: a temporary beside the
// target, making it durable, and putting it in the target's place; and the
// notice of a failed export. What the readers of files need: what a name
// stands for before it is opened.
//
// Contract:
// - Errors: each step reports failure in its result; the caller removes the
//   temporary.
// - kindOf reads nothing and never waits: a FIFO asked about does not wait
//   for a writer.
// - Threading: called on the thread that exports (the UI thread, or the
//   command-line program's only thread).
#pragma once

#include <cstddef>
#include <cstdio>

namespace kestrion {

// What a name stands for, a symbolic link followed to its file.
enum class PathKind {
  PlainFile,  // a regular file: read by opening it
  Missing,    // nothing of that name (a link leading nowhere included)
  NotAFile,   // a folder, a FIFO, a device, a socket: never opened to be read
  Unknown,    // the system cannot tell (no right to look, a name too long)
};

// Writing the export file needs three things from the platform: a temporary
// file beside the target, making what was written to it durable, and
// replacing the target with it. Reading a file back needs a fourth: what its
// name stands for.
class ExportFiles {
 public:
  // Creates and opens a new file in the folder of the file `target` stands
  // for (a link is followed to its file); returns its stdio stream (binary)
  // and its name in `tmpName`, or null when none can be made there or the
  // target is no regular file this process may write.
  virtual std::FILE* createTemporaryBeside(const char* target, char* tmpName,
                                           std::size_t tmpNameSize) = 0;
  // Asked when no temporary could be made: true when `target` is written in
  // place because it has no previous content to keep (it exists and is no
  // regular file nor folder: a device). A target that could keep the writer
  // waiting (a FIFO without a reader) is never written in place.
  virtual bool isWrittenInPlace(const char* target) = 0;
  // Flushes `file` (the open temporary) and has the system put it on the
  // device, so that the replace cannot leave an empty or partial file after
  // a crash; true on success.
  virtual bool commit(std::FILE* file) = 0;
  // Replaces the file `target` stands for by `tmp`; true on success.
  virtual bool replace(const char* tmp, const char* target) = 0;
  // What `path` stands for, asked before a file is read: opening a FIFO to
  // read it would wait for a writer, so only a plain file is opened.
  virtual PathKind kindOf(const char* path) = 0;

 protected:
  ~ExportFiles() = default;
};

constexpr const char* TXT_EXPORT_FAILED = "Failed to write the export file.\n";
constexpr const char* TXT_FILE_NAME_TOO_LONG = "File name too long.\n";
// File names are taken as typed, up to this many characters; a longer one is
// refused, never cut.
constexpr int kMaxFileName = 259;

}  // namespace kestrion
