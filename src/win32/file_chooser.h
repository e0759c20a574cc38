// The Win32 window's file dialogs: the common Save and Open dialogs
// (GetSaveFileNameA, GetOpenFileNameA) over the window, opened in the
// request's folder with its name proposed and one filter a type. A save
// gives a name typed without an extension the first type's and asks before
// it names a file that exists; an open takes only a file that exists.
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
  // The window the dialogs belong to (null: none).
  void setOwner(HWND owner) { owner_ = owner; }
  HWND owner() const { return owner_; }

  std::optional<std::string> chooseSaveName(const FileRequest& request) override;
  std::optional<std::string> chooseOpenName(const FileRequest& request) override;
  const char* separators() const override { return "\\/"; }

 private:
  HWND owner_ = nullptr;
};

}  // namespace kestrion
