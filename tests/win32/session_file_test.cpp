// The window's session store on Win32: under %APPDATA%\Kestrion, a round
// trip through the keeper, its folder made on the first save with nothing
// else left in it; a store that is a folder, too large, foreign or a link
// is refused and left as it is.
#include "win32/session_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/fake_form.h"
#include "common/temp_dir.h"
#include "ui/session_keeper.h"
#include "win32/win_api.h"

namespace kestrion {
namespace {

// The fixture gives each test its own temporary folder and points APPDATA at it, so the path the
// store is looked up under leads there and not to the user's own session. SetUp keeps the previous
// value and TearDown puts it back, since the environment belongs to the whole process. The write
// and read helpers use plain stdio rather than Win32SessionFile, which makes them an independent
// check on what that class did to the file. The parameterized fixture further down builds on the
// same helpers.
class SessionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.made());
    appData = dir.string();
    char old[MAX_PATH] = {};
    hadAppData = GetEnvironmentVariableA("APPDATA", old, sizeof old) > 0;
    oldAppData = old;
    SetEnvironmentVariableA("APPDATA", appData.c_str());
  }
  void TearDown() override {
    // A null value deletes the variable, so an APPDATA that had no value before is removed rather
    // than left pointing at the test's folder.
    SetEnvironmentVariableA("APPDATA", hadAppData ? oldAppData.c_str() : nullptr);
  }
  std::string folder() const { return appData + "\\Kestrion"; }
  std::string store() const { return folder() + "\\kestrion.ini"; }
  // A folder that cannot be searched gives an empty list, the same as one with nothing in it.
  static std::vector<std::string> namesIn(const std::string& where) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((where + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileA has already filled in the first entry, so the body must run once before
    // FindNextFileA overwrites it.
    do {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
  }
  void write(const std::string& text) {
    // The result is ignored because the folder may already exist; if it could not be made, the
    // fopen below fails and the assertion reports it.
    CreateDirectoryA(folder().c_str(), nullptr);
    // Binary mode keeps "\r\n" as two bytes; text mode would write "\r\r\n" and break the exact
    // comparisons.
    std::FILE* f = std::fopen(store().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  std::string read() const {
    std::string text;
    if (std::FILE* f = std::fopen(store().c_str(), "rb")) {
      // The int keeps a 0xFF byte distinct from EOF.
      for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
      std::fclose(f);
    }
    return text;
  }

  test::TempDir dir{"session"};
  std::string appData;
  bool hadAppData = false;
  std::string oldAppData;
};

TEST_F(SessionFileTest, TheStoreLivesUnderAppData) {
  EXPECT_EQ(defaultSessionPath(), store());
}

TEST_F(SessionFileTest, WhatTheUserLeftComesBackAndOnlyTheStoreIsLeft) {
  Win32SessionFile file(defaultSessionPath());
  test::FakeForm left;
  left.texts[ID_PORT_NAME] = "COM7";
  left.texts[ID_FILE_NAME] = "C:\\runs\\Ht.txt";
  left.texts[ID_K] = "2,3";
  left.checked[ID_ONOFF] = true;
  ASSERT_EQ(SessionKeeper(file, "\r\n").save(left), SessionFault::None);
  EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"kestrion.ini"});
  // The 20 characters are 9 for the section, 2 for its line end, 8 for "format=1" and the "\r"
  // that shows the value ends there.
  EXPECT_EQ(read().compare(0, 20, "[General]\r\nformat=1\r"), 0) << read();

  // A second, blank form, so its values can only have come from the store.
  test::FakeForm next;
  bool restored = false;
  ASSERT_EQ(SessionKeeper(file, "\r\n").restore(next, nullptr, &restored), SessionFault::None);
  EXPECT_TRUE(restored);
  EXPECT_EQ(next.texts[ID_PORT_NAME], "COM7");
  EXPECT_EQ(next.texts[ID_FILE_NAME], "C:\\runs\\Ht.txt");
  EXPECT_EQ(next.texts[ID_K], "2,3");
  EXPECT_TRUE(next.checked[ID_ONOFF]);
}

TEST_F(SessionFileTest, NoStoreYetIsNoFault) {
  Win32SessionFile file(store());
  // Starts non-empty to prove that read clears it when there is no file.
  std::string bytes = "left";
  EXPECT_EQ(file.read(&bytes), SessionFault::None);
  EXPECT_EQ(bytes, "");
}

struct Refused {
  // Also becomes the test's name suffix, so it may hold only letters, digits and underscores.
  const char* name;
  std::string content;
  SessionFault fault;
};

void PrintTo(const Refused& r, std::ostream* os) {
  *os << r.name;
}

// WithParamInterface adds just the parameter; TestWithParam would bring in a second
// ::testing::Test base.
class RefusedStoreTest : public SessionFileTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedStoreTest, ChangesNothingAndIsLeftAsItIs) {
  write(GetParam().content);
  Win32SessionFile file(store());
  SessionKeeper keeper(file, "\r\n");
  test::FakeForm form;
  form.texts[ID_FILE_NAME] = "Ht.txt";
  EXPECT_EQ(keeper.restore(form), GetParam().fault);
  EXPECT_EQ(form.texts[ID_FILE_NAME], "Ht.txt");
  EXPECT_EQ(keeper.save(form), GetParam().fault);
  EXPECT_EQ(read(), GetParam().content);
  EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"kestrion.ini"});
}

// The TooLarge text passes the limit by the 15 characters before its run of x.
INSTANTIATE_TEST_SUITE_P(
    Stores, RefusedStoreTest,
    ::testing::Values(Refused{"Foreign", "[Settings]\r\nport=COM9\r\n", SessionFault::Foreign},
                      Refused{"Malformed", "format=1\r\nport COM9\r\n", SessionFault::Malformed},
                      Refused{"TooLarge", "format=1\r\nport=" + std::string(kMaxSessionBytes, 'x'),
                              SessionFault::TooLarge}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionFileTest, AFolderInItsPlaceIsNoStore) {
  CreateDirectoryA(folder().c_str(), nullptr);
  ASSERT_TRUE(CreateDirectoryA(store().c_str(), nullptr));
  Win32SessionFile file(store());
  std::string bytes;
  EXPECT_EQ(file.read(&bytes), SessionFault::NotPlainFile);
  EXPECT_NE(file.write("format=1\r\n"), SessionFault::None);
}

TEST_F(SessionFileTest, ALinkIsNeitherReadNorWrittenThrough) {
  // Called for the folder it creates; the empty file is deleted below, since a link cannot be made
  // over an existing name.
  write("");
  const std::string target = appData + "\\elsewhere.ini";
  std::FILE* f = std::fopen(target.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("format=1\r\nport=COM9\r\n", f);
  std::fclose(f);
  DeleteFileA(store().c_str());
  if (!CreateSymbolicLinkA(store().c_str(), target.c_str(), 0))
    GTEST_SKIP() << "no symbolic links here (error " << GetLastError() << ")";
  // Wine makes a link that shows as no reparse point.
  const DWORD attributes = GetFileAttributesA(store().c_str());
  // The attributes are the link's own, not its target's. INVALID_FILE_ATTRIBUTES has every bit
  // set, so the bit test alone would accept a failed call.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    GTEST_SKIP() << "links do not show as reparse points here";
  Win32SessionFile file(store());
  std::string bytes;
  EXPECT_EQ(file.read(&bytes), SessionFault::Link);
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(file.write("format=1\r\nport=COM1\r\n"), SessionFault::LinkNotWritten);
  // Opens the target directly: COM9 still there means the COM1 text did not pass through the link.
  std::FILE* back = std::fopen(target.c_str(), "rb");
  ASSERT_NE(back, nullptr);
  char text[64] = {};
  std::fread(text, 1, sizeof text - 1, back);
  std::fclose(back);
  EXPECT_STREQ(text, "format=1\r\nport=COM9\r\n");
}

}  // namespace
}  // namespace kestrion
