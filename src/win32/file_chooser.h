// The Win32 window's save dialog: the common Save dialog (GetSaveFileNameA)
// over the window, opened in the request's folder with its name proposed
// and one filter a type. It gives a name typed without an extension the
// first type's and asks before it names a file that exists.
//
// Contract: see FileChooser; names are in the code page, as the export's
// box holds them. UI thread only; the working folder is left as it was
// (OFN_NOCHANGEDIR).
#pragma once

#include "ui/file_chooser.h"
#include "win32/win_api.h"

namespace kestrion {

class Win32FileChooser final : public FileChooser {
 public:
  // The window the dialog belongs to (null: none).
  void setOwner(HWND owner) { owner_ = owner; }

  std::optional<std::string> chooseSaveName(const FileRequest& request) override;
  const char* separators() const override { return "\\/"; }

 private:
  HWND owner_ = nullptr;
};

}  // namespace kestrion
