// The export's temporary file beside the target, and the move over it.
#include "win32/export_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "win32/win_api.h"

namespace kestrion {
namespace {

// Runs Win32ExportFiles against real files, folders, devices and pipes. An export goes through
// createTemporaryBeside, writing, commit, closing and then replace, while isWrittenInPlace and
// kindOf sort the paths that must be treated otherwise. Each test works in its own temporary
// folder; names from path() and the temporaries added to made are deleted in TearDown.
class ExportFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = test::makeTempFolder("kxt");
    ASSERT_FALSE(folder.empty());
  }
  void TearDown() override {
    for (const std::string& f : made) {
      // Windows does not delete a read-only file, so the attribute is cleared first. Names never
      // created or already moved away just fail here, which is ignored.
      SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(f.c_str());
    }
    // The subfolder goes first, because RemoveDirectoryA takes only empty folders. In tests that
    // made none the call fails without effect.
    RemoveDirectoryA((folder + "\\sub").c_str());
    RemoveDirectoryA(folder.c_str());
  }
  // Registers the name for TearDown but creates no file. It returns a copy, so later growth of
  // made does not matter to the caller.
  std::string path(const char* name) {
    made.push_back(folder + "\\" + name);
    return made.back();
  }
  // ASSERT_NE needs a function returning void. A failure leaves only this helper, and the test
  // goes on. Binary mode keeps line ends as given.
  static void write(const std::string& file, const char* text) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
  }
  // A file that cannot be opened reads as empty text. c is an int so that the byte 0xFF is not
  // taken for EOF.
  static std::string read(const std::string& file) {
    std::string text;
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
      for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
      std::fclose(f);
    }
    return text;
  }
  static std::string folderOf(const std::string& file) { return file.substr(0, file.rfind('\\')); }

  Win32ExportFiles files;
  std::string folder;
  std::vector<std::string> made;
};

TEST_F(ExportFilesTest, TheTemporaryStandsBesideTheTargetAndReplacesIt) {
  const std::string target = path("Ht.txt");
  write(target, "previous");
  char tmp[4096];
  std::FILE* f = files.createTemporaryBeside(target.c_str(), tmp, sizeof tmp);
  ASSERT_NE(f, nullptr);
  // Registered before the checks that follow, so a test that stops early leaves no temporary
  // behind.
  made.push_back(tmp);
  EXPECT_EQ(folderOf(tmp), folder);
  std::fputs("new\r\n", f);
  EXPECT_TRUE(files.commit(f));
  EXPECT_EQ(read(tmp), "new\r\n") << "in the file before the close";
  // Closed before the move, since Windows refuses to rename a file held open without delete
  // sharing.
  std::fclose(f);
  EXPECT_EQ(read(target), "previous");
  ASSERT_TRUE(files.replace(tmp, target.c_str()));
  EXPECT_EQ(read(target), "new\r\n");
  // The temporary's name is gone: it was moved over the target, not copied.
  EXPECT_EQ(GetFileAttributesA(tmp), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ExportFilesTest, AFolderOrAReadOnlyTargetGetsNoTemporaryAndIsNotWrittenInPlace) {
  const std::string sub = folder + "\\sub";
  ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
  char tmp[4096];
  EXPECT_EQ(files.createTemporaryBeside(sub.c_str(), tmp, sizeof tmp), nullptr);
  // Both answers matter together: with neither a temporary nor writing in place, no way is left to
  // write to the target.
  EXPECT_FALSE(files.isWrittenInPlace(sub.c_str()));

  const std::string locked = path("locked.txt");
  write(locked, "kept");
  ASSERT_TRUE(SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(files.createTemporaryBeside(locked.c_str(), tmp, sizeof tmp), nullptr);
  EXPECT_FALSE(files.isWrittenInPlace(locked.c_str()));
}

TEST_F(ExportFilesTest, OnlyADeviceIsWrittenInPlace) {
  EXPECT_TRUE(files.isWrittenInPlace("NUL"));
  const std::string plain = path("plain.txt");
  write(plain, "kept");
  EXPECT_FALSE(files.isWrittenInPlace(plain.c_str()));
  // path() creates nothing, so this name does not exist; that alone does not make it a device.
  EXPECT_FALSE(files.isWrittenInPlace(path("missing.txt").c_str()));
}

// Written in place, a pipe took the trace from the window's thread and held
// it until its reader came.
TEST_F(ExportFilesTest, APipeIsNotWrittenInPlace) {
  const char* name = "\\\\.\\pipe\\kestrion-export-test";
  // The handle stays open until after the check, because a pipe's name disappears with its last
  // handle.
  const HANDLE pipe = CreateNamedPipeA(name, PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 2, 0,
                                       4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(files.isWrittenInPlace(name));
  CloseHandle(pipe);
}

// Only a file on a disk is one a reader opens: a device or a pipe could
// keep it waiting, a folder holds no export.
TEST_F(ExportFilesTest, KindOfTellsAPlainFileFromWhatMustNotBeOpened) {
  const std::string plain = path("plain.txt");
  write(plain, "kept");
  const std::string locked = path("locked.txt");
  write(locked, "kept");
  ASSERT_TRUE(SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY));
  const std::string sub = folder + "\\sub";
  ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
  const char* pipeName = "\\\\.\\pipe\\kestrion-kind-test";
  const HANDLE pipe = CreateNamedPipeA(pipeName, PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 2,
                                       0, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  // A read-only file still counts as plain, since it can be read. Missing covers both an absent
  // file and an absent folder on the way to it.
  const struct {
    std::string path;
    PathKind kind;
  } cases[] = {
      {plain, PathKind::PlainFile},
      {locked, PathKind::PlainFile},
      {folder + "\\missing.txt", PathKind::Missing},
      {folder + "\\none\\missing.txt", PathKind::Missing},
      {sub, PathKind::NotAFile},
      {"NUL", PathKind::NotAFile},
      {pipeName, PathKind::NotAFile},
  };
  for (const auto& c : cases) EXPECT_EQ(files.kindOf(c.path.c_str()), c.kind) << c.path;
  CloseHandle(pipe);
}

TEST_F(ExportFilesTest, ALongNameStillGetsAShortTemporary) {
  // The 200 characters must not carry over into the temporary's name: the limit below leaves room
  // for the backslash and at most 14 characters.
  const std::string target = path(std::string(200, 'n').c_str());
  char tmp[4096];
  std::FILE* f = files.createTemporaryBeside(target.c_str(), tmp, sizeof tmp);
  ASSERT_NE(f, nullptr);
  made.push_back(tmp);
  std::fclose(f);
  EXPECT_EQ(folderOf(tmp), folder);
  EXPECT_LT(std::string(tmp).size(), folder.size() + 16);
}

TEST_F(ExportFilesTest, ALinkIsFollowedAndStaysALink) {
  const std::string real = path("real.txt");
  const std::string link = path("link.txt");
  write(real, "previous");
  // Creating a link can need a privilege the account lacks, so a failure skips the test.
  if (!CreateSymbolicLinkA(link.c_str(), real.c_str(), 0))
    GTEST_SKIP() << "no symbolic links here (error " << GetLastError() << ")";
  // Wine makes a link that the program cannot even find again.
  const DWORD attributes = GetFileAttributesA(link.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    GTEST_SKIP() << "links do not show as reparse points here";
  char tmp[4096];
  std::FILE* f = files.createTemporaryBeside(link.c_str(), tmp, sizeof tmp);
  ASSERT_NE(f, nullptr);
  made.push_back(tmp);
  std::fputs("new\r\n", f);
  std::fclose(f);
  ASSERT_TRUE(files.replace(tmp, link.c_str()));
  // Had the move replaced the link itself, real.txt would still read "previous" and the reparse
  // attribute checked next would be gone.
  EXPECT_EQ(read(real), "new\r\n");
  EXPECT_TRUE(GetFileAttributesA(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A handle without write access cannot be written through to the disk.
TEST_F(ExportFilesTest, ACommitThatCannotFlushFails) {
  const std::string file = path("read-only-handle.txt");
  write(file, "text");
  std::FILE* f = std::fopen(file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(files.commit(f));
  std::fclose(f);
}

TEST_F(ExportFilesTest, NoTemporaryInAMissingFolder) {
  char tmp[4096];
  // Here the folder is absent, not just the file: the answer is null, not a temporary placed
  // somewhere else.
  EXPECT_EQ(files.createTemporaryBeside((folder + "\\missing\\Ht.txt").c_str(), tmp, sizeof tmp),
            nullptr);
}

}  // namespace
}  // namespace kestrion
