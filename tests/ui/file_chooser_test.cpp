// Chosen save names: a folder, a name too long, an empty name and a type not
// offered are refused; a name without an extension gets the first type's;
// folders are cut at the system's separators.
#include "ui/file_chooser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "model/export_files.h"

namespace kestrion {
namespace {

// The order of the types matters: a name without an extension gets the first one, so "/lab/Ht"
// becomes "/lab/Ht.png" and never "/lab/Ht.svg".
const FileRequest kPlot{
    "Save plot", "/lab", "Ht.png", {{"PNG image", ".png"}, {"SVG image", ".svg"}}};

// The separators are part of each case instead of coming from the system, so Windows and Linux
// paths are both checked wherever the tests run.
struct NameCase {
  std::string chosen;
  const char* separators;
  SaveNameError error;
  std::string written;  // when not refused
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NameCase. A failure then shows the name and separators instead of raw bytes.
void PrintTo(const NameCase& c, std::ostream* out) {
  *out << '"' << c.chosen << "\" with \"" << c.separators << '"';
}

class SaveNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(SaveNames, AreCheckedBeforeAnythingIsWritten) {
  const NameCase& c = GetParam();
  const SaveName name = checkSaveName(c.chosen, kPlot, c.separators);
  EXPECT_EQ(name.error, c.error);
  // A refused name comes back exactly as chosen, with no extension added, which is why the refused
  // cases leave `written` empty.
  EXPECT_EQ(name.name, c.error == SaveNameError::None ? c.written : c.chosen);
}

// The 9 is the 5 characters of "/lab/" plus the 4 of ".png", so kLongest + ".png" is exactly
// kMaxFileName long and one more "p" is too long.
const std::string kLongest = "/lab/" + std::string(kMaxFileName - 9, 'p');  // + ".png"

// Only a dot in the last part of the path can start an extension: "v1.2" as a folder does not
// count, nor does the leading dot of ".plot". Of several extensions the last decides, so
// "Ht.png.txt" is a .txt. Case is ignored in the comparison but kept in the name, as "Ht.SVG"
// shows.
INSTANTIATE_TEST_SUITE_P(
    Chosen, SaveNames,
    ::testing::Values(NameCase{"/lab/Ht.png", "/", SaveNameError::None, "/lab/Ht.png"},
                      NameCase{"/lab/Ht.SVG", "/", SaveNameError::None, "/lab/Ht.SVG"},
                      NameCase{"/lab/Ht", "/", SaveNameError::None, "/lab/Ht.png"},
                      NameCase{"/lab/v1.2/Ht", "/", SaveNameError::None, "/lab/v1.2/Ht.png"},
                      NameCase{"/lab/.plot", "/", SaveNameError::None, "/lab/.plot.png"},
                      NameCase{"/lab/Ht.txt", "/", SaveNameError::WrongType, ""},
                      NameCase{"/lab/Ht.png.txt", "/", SaveNameError::WrongType, ""},
                      NameCase{"/lab/plots/", "/", SaveNameError::Folder, ""},
                      NameCase{"/", "/", SaveNameError::Folder, ""},
                      NameCase{"C:\\lab\\", "\\/", SaveNameError::Folder, ""},
                      NameCase{"C:\\lab/", "\\/", SaveNameError::Folder, ""},
                      NameCase{"C:\\v1.2\\Ht", "\\/", SaveNameError::None, "C:\\v1.2\\Ht.png"},
                      NameCase{"", "/", SaveNameError::Empty, ""},
                      NameCase{kLongest + ".png", "/", SaveNameError::None, kLongest + ".png"},
                      NameCase{kLongest + "p.png", "/", SaveNameError::TooLong, ""},
                      // The extension added must fit as well.
                      NameCase{kLongest + "p", "/", SaveNameError::TooLong, ""}));

TEST(SaveNameText, SaysWhyAndNamesTheTypesOffered) {
  EXPECT_EQ(saveNameErrorText(checkSaveName("/lab/a/", kPlot, "/"), kPlot),
            "Save refused: \"/lab/a/\" is a folder, not a file name");
  EXPECT_EQ(saveNameErrorText(checkSaveName("/lab/a.txt", kPlot, "/"), kPlot),
            "Save refused: name a .png or .svg file");
  FileRequest three = kPlot;
  three.types.push_back({"PDF document", ".pdf"});
  EXPECT_EQ(saveNameErrorText(checkSaveName("a.txt", three, "/"), three),
            "Save refused: name a .png, .svg or .pdf file");
  // An accepted name gives an empty text, so the result can be tested for emptiness.
  EXPECT_EQ(saveNameErrorText(checkSaveName("a.png", kPlot, "/"), kPlot), "");
}

// With an empty type list there is no wrong type and no extension to add, but the folder check
// still applies.
TEST(SaveNameTypes, AnyNameGoesWhenNoTypeIsOffered) {
  const FileRequest anything{"Save", "", "out", {}};
  EXPECT_EQ(checkSaveName("/lab/a.txt", anything, "/").error, SaveNameError::None);
  EXPECT_EQ(checkSaveName("/lab/a", anything, "/").name, "/lab/a");
  EXPECT_EQ(checkSaveName("/lab/a/", anything, "/").error, SaveNameError::Folder);
}

TEST(FolderOf, CutsAtTheLastSeparatorOfThisSystem) {
  EXPECT_EQ(folderOf("/lab/runs/Ht.txt", "/"), "/lab/runs");
  // A file in the root keeps the separator: cutting it off would give "", which is the answer for
  // a name without any folder.
  EXPECT_EQ(folderOf("/Ht.txt", "/"), "/");
  EXPECT_EQ(folderOf("Ht.txt", "/"), "");
  EXPECT_EQ(folderOf("C:\\lab\\Ht.txt", "\\/"), "C:\\lab");
  EXPECT_EQ(folderOf("C:\\lab/runs\\Ht.txt", "\\/"), "C:\\lab/runs");
  EXPECT_EQ(folderOf("a\\b.txt", "/"), "") << "a backslash is a name's character on Linux";
}

}  // namespace
}  // namespace kestrion
