// The common Save and Open dialogs behind the window's file chooser,
// answered from another thread as a user would (a name typed into the file
// name box, OK or Cancel): the save dialog has the request's caption, opens
// in its folder with its name proposed, gives a bare name the first type's
// extension; Cancel gives nothing; the open dialog gives an existing file;
// the working folder never changes. The chosen names then go through the
// same checks as on Linux, with both separators.
#include "win32/file_chooser.h"

#include <commdlg.h>
#include <dlgs.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "temp_folder.h"

namespace kestrion {
namespace {

// What the answering thread saw of the dialog.
struct Seen {
  bool shown = false;
  std::string proposed, folder;
};

// Waits for the dialog captioned `title`, notes what it shows, types `name`
// into its file name box and presses OK (or Cancel when `name` is null).
class Answer {
 public:
  Answer(const char* title, const char* name)
      : thread_([this, title, name] { run(title, name); }) {}
  ~Answer() {
    done_ = true;
    thread_.join();
  }
  Seen seen;

 private:
  void run(const char* title, const char* name) {
    HWND dialog = nullptr;
    for (int i = 0; i < 1000 && !done_ && dialog == nullptr; ++i) {
      dialog = FindWindowA("#32770", title);
      if (dialog == nullptr || !IsWindowVisible(dialog)) {
        dialog = nullptr;
        Sleep(10);
      }
    }
    if (dialog == nullptr) return;
    seen.shown = true;
    char text[MAX_PATH] = {};
    GetDlgItemTextA(dialog, cmb13, text, sizeof text);
    seen.proposed = text;
    char folder[MAX_PATH] = {};
    SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
    seen.folder = folder;
    if (name != nullptr) SetDlgItemTextA(dialog, cmb13, name);
    PostMessageA(dialog, WM_COMMAND, name != nullptr ? IDOK : IDCANCEL, 0);
  }

  std::atomic<bool> done_{false};
  std::thread thread_;
};

class Win32Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = test::makeTempFolder("kfc");
    ASSERT_FALSE(folder.empty());
    GetCurrentDirectoryA(sizeof workingFolder, workingFolder);
  }
  void TearDown() override {
    char now[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof now, now);
    EXPECT_STREQ(now, workingFolder);
    DeleteFileA((folder + "\\run.json").c_str());
    RemoveDirectoryA(folder.c_str());
  }

  std::string folder;
  char workingFolder[MAX_PATH] = {};
  Win32FileChooser chooser;
};

TEST_F(Win32Dialogs, SaveOpensInTheFolderWithTheNameAndAddsTheFirstTypesExtension) {
  const FileRequest request{
      "Save plot", folder, "Ht.png", {{"PNG image", ".png"}, {"BMP image", ".bmp"}}};
  std::optional<std::string> chosen;
  Seen seen;
  {
    Answer answer("Save plot", "step");
    chosen = chooser.chooseSaveName(request);
    seen = answer.seen;
  }
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, folder + "\\step.png");
  EXPECT_EQ(seen.proposed, "Ht.png");
  EXPECT_EQ(seen.folder, folder);
  const SaveName name = checkSaveName(*chosen, request, chooser.separators());
  EXPECT_EQ(name.error, SaveNameError::None);
  EXPECT_EQ(checkSaveName(folder + "\\", request, chooser.separators()).error,
            SaveNameError::Folder);
  EXPECT_EQ(checkSaveName(folder + "/", request, chooser.separators()).error,
            SaveNameError::Folder);
  EXPECT_EQ(folderOf(*chosen, chooser.separators()), folder);
}

TEST_F(Win32Dialogs, CancelGivesNothing) {
  const FileRequest request{"Save plot", folder, "Ht.png", {{"PNG image", ".png"}}};
  Answer answer("Save plot", nullptr);
  EXPECT_EQ(chooser.chooseSaveName(request), std::nullopt);
  EXPECT_TRUE(answer.seen.shown) << "no dialog to cancel";
}

TEST_F(Win32Dialogs, OpenGivesAFileThatExists) {
  std::FILE* run = std::fopen((folder + "\\run.json").c_str(), "wb");
  ASSERT_NE(run, nullptr);
  std::fclose(run);
  const FileRequest request{"Open run", folder, "", {{"Run file", ".json"}}};
  Answer answer("Open run", "run.json");
  EXPECT_EQ(chooser.chooseOpenName(request), folder + "\\run.json");
}

}  // namespace
}  // namespace kestrion
