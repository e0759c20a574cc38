// The common file dialogs behind the window's file chooser.
#include "win32/file_chooser.h"

#include <commdlg.h>

#include <vector>

namespace kestrion {

namespace {

// A path as long as the system takes, so that a longer name than the
// window writes comes back to be refused with its reason.
constexpr DWORD kNameBuffer = 32768;

// "PNG image (*.png)\0*.png\0...\0\0", as the dialogs read their filters.
std::string filtersOf(const FileRequest& request) {
  std::string filters;
  for (const FileType& type : request.types) {
    filters += type.label + " (*" + type.extension + ")";
    filters += '\0';
    filters += "*" + type.extension;
    filters += '\0';
  }
  filters += '\0';
  return filters;
}

std::optional<std::string> ask(HWND owner, const FileRequest& request, bool save) {
  std::vector<char> name(kNameBuffer, '\0');
  request.name.copy(name.data(), name.size() - 1);
  const std::string filters = filtersOf(request);
  // The default extension is given without its dot.
  const std::string extension =
      request.types.empty() ? std::string() : request.types.front().extension.substr(1);
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = request.types.empty() ? nullptr : filters.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = kNameBuffer;
  dialog.lpstrInitialDir = request.folder.empty() ? nullptr : request.folder.c_str();
  dialog.lpstrTitle = request.title.c_str();
  dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST |
                 (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  const BOOL chosen = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
  if (!chosen) return std::nullopt;
  return std::string(name.data());
}

}  // namespace

std::optional<std::string> Win32FileChooser::chooseSaveName(const FileRequest& request) {
  return ask(owner_, request, true);
}

std::optional<std::string> Win32FileChooser::chooseOpenName(const FileRequest& request) {
  return ask(owner_, request, false);
}

}  // namespace kestrion
