// The window's session store on Win32: %APPDATA%\Kestrion\kestrion.ini,
// read through the ANSI calls as the export's names are, never through a
// link (a reparse point is refused, for reading and for writing), written
// as a temporary beside it moved over it (MoveFileExA).
//
// Contract: see SessionFile. UI thread only.
#pragma once

#include <string>

#include "ui/session_keeper.h"

namespace kestrion {

class Win32SessionFile final : public SessionFile {
 public:
  explicit Win32SessionFile(std::string path) : path_(std::move(path)) {}
  SessionFault read(std::string* bytes) override;
  SessionFault write(const std::string& bytes) override;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// %APPDATA%\Kestrion\kestrion.ini; empty when APPDATA is not set.
std::string defaultSessionPath();

}  // namespace kestrion
