// Asking the user for a file name: what a window's Save and Open dialogs are
// told (caption, folder, proposed name, file types), the front end's
// interface that shows them, and the checks a chosen save name passes
// before anything is written.
//
// Contract:
// - chooseSaveName and chooseOpenName show a modal dialog and return the
//   name chosen, as the system's file calls take it (UTF-8 on Linux, the
//   code page on Windows, like the export's box), or nothing when the user
//   cancelled or no dialog could be shown. They neither read nor write the
//   file; a save dialog asks before it names a file that exists.
// - The dialogs never change the working folder, so names typed in the
//   window's boxes keep their meaning.
// - checkSaveName and folderOf are pure.
// - Threading: UI thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrion {

struct FileType {
  std::string label;      // "PNG image"
  std::string extension;  // ".png", in lower case
};

struct FileRequest {
  std::string title;   // the dialog's caption
  std::string folder;  // where it opens; empty: where the system opens it
  std::string name;    // the name it proposes, without a folder (saving)
  // Offered in this order, the first selected; a name typed without an
  // extension gets the selected type's.
  std::vector<FileType> types;
};

class FileChooser {
 public:
  virtual std::optional<std::string> chooseSaveName(const FileRequest& request) = 0;
  virtual std::optional<std::string> chooseOpenName(const FileRequest& request) = 0;
  // The characters that end a folder's name in a path here ("/", or "\\/").
  virtual const char* separators() const = 0;

 protected:
  ~FileChooser() = default;
};

enum class SaveNameError {
  None,
  Empty,      // no name at all
  TooLong,    // longer than kMaxFileName
  Folder,     // ends in a separator: a folder, not a file
  WrongType,  // an extension that is none of the request's types
};

struct SaveName {
  SaveNameError error = SaveNameError::None;
  std::string name;  // as it is to be written (the first type's extension
                     // added to a last name that has none); as chosen when
                     // refused
};

// `chosen` checked against `request`'s types, with `separators` ending a
// folder's name.
SaveName checkSaveName(const std::string& chosen, const FileRequest& request,
                       const char* separators);

// Why a name was refused, for a status line: "Save refused: …"; empty for
// SaveNameError::None.
std::string saveNameErrorText(const SaveName& refused, const FileRequest& request);

// Everything of `path` before its last separator ("/lab/Ht.txt" gives
// "/lab", "/Ht.txt" gives "/"); empty when it has none.
std::string folderOf(const std::string& path, const char* separators);

}  // namespace kestrion
