// Chosen save names checked against what the dialog asked for.
#include "ui/file_chooser.h"

#include <cstring>

#include "model/export_files.h"
#include "model/file_suffix.h"

namespace kestrion {

namespace {

// The extension of the last name of `path` (from its last dot, ".png"), or
// empty when it has none; a leading dot is no extension (".hidden").
std::string extensionOf(const std::string& path, const char* separators) {
  const std::size_t folder = path.find_last_of(separators);
  const std::size_t start = folder == std::string::npos ? 0 : folder + 1;
  const std::size_t dot = path.rfind('.');
  return dot != std::string::npos && dot > start ? path.substr(dot) : std::string();
}

}  // namespace

SaveName checkSaveName(const std::string& chosen, const FileRequest& request,
                       const char* separators) {
  SaveName result{SaveNameError::None, chosen};
  if (chosen.empty()) {
    result.error = SaveNameError::Empty;
  } else if (std::strchr(separators, chosen.back()) != nullptr) {
    result.error = SaveNameError::Folder;
  } else if (extensionOf(chosen, separators).empty()) {
    if (!request.types.empty()) result.name += request.types.front().extension;
  } else if (!request.types.empty()) {
    result.error = SaveNameError::WrongType;
    for (const FileType& type : request.types)
      if (endsWithNoCase(chosen.c_str(), type.extension.c_str()))
        result.error = SaveNameError::None;
  }
  // The extension added counts too: the name written is what must fit.
  if (result.error == SaveNameError::None && result.name.size() > kMaxFileName) {
    result.error = SaveNameError::TooLong;
    result.name = chosen;
  }
  return result;
}

std::string saveNameErrorText(const SaveName& refused, const FileRequest& request) {
  switch (refused.error) {
    case SaveNameError::None:
      return "";
    case SaveNameError::Empty:
      return "Save refused: no file name was given";
    case SaveNameError::TooLong:
      return "Save refused: the file name is longer than " + std::to_string(kMaxFileName) +
             " characters";
    case SaveNameError::Folder:
      return "Save refused: \"" + refused.name + "\" is a folder, not a file name";
    case SaveNameError::WrongType: {
      std::string types;
      for (std::size_t i = 0; i < request.types.size(); ++i) {
        if (i > 0) types += i + 1 == request.types.size() ? " or " : ", ";
        types += request.types[i].extension;
      }
      return "Save refused: name a " + types + " file";
    }
  }
  return "";
}

std::string folderOf(const std::string& path, const char* separators) {
  const std::size_t last = path.find_last_of(separators);
  if (last == std::string::npos) return "";
  return path.substr(0, last == 0 ? 1 : last);
}

}  // namespace kestrion
