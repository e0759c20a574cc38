// The window's last session: what the user left in the boxes comes back in a
// new window, the store lives under XDG_CONFIG_HOME, and a store that cannot
// be read or is not one of ours changes nothing and is reported on stderr.
#include "qt/session_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "qt/main_window.h"
#include "ui/layout.h"

namespace kestrion {
namespace {

// The buffer starts zeroed, so a box that gives nothing reads as "". The result ends at the first
// zero byte, and longer texts have to fit in 300 bytes.
std::string text(MainWindow& w, int id) {
  char buf[300] = {};
  w.controls().GetWindowText(id, buf, sizeof buf);
  return buf;
}

// Each test gets a fresh folder, and the tests that hand path() to SessionStore work on a file in
// it instead of the user's own store.
class LastSession : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.made()); }
  QString path() const { return QString::fromStdString(dir.string() + "/kestrion.conf"); }
  // Replaces the whole file. The stream is a temporary, closed at the end of the statement, so the
  // bytes are on file before the next call opens it. Binary mode and std::string let zero bytes
  // through.
  void write(const std::string& content) {
    std::ofstream(path().toStdString(), std::ios::binary) << content;
  }

  // A file that cannot be opened reads as "", so comparing with a non-empty text also proves that
  // the file is still there.
  std::string read(const std::string& file) const {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  test::TempDir dir{"session"};
};

// Sets or unsets environment variables while alive, and puts them back.
class Environment {
 public:
  // A null value unsets the variable. The old value is copied before the change, since setenv may
  // invalidate what getenv returned. The name is kept as a bare pointer, so it must outlive this
  // object; string literals do.
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Undone newest first, so a variable set twice ends at its first value: a, then b, then c goes
  // back to b and then a.
  ~Environment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->had)
        setenv(it->name, it->value.c_str(), 1);
      else
        unsetenv(it->name);
    }
  }

 private:
  struct Saved {
    const char* name;
    bool had;
    std::string value;
  };
  std::vector<Saved> saved_;
};

// The first window and its store object are gone before the second window is made, so the values
// can come back only through the file. The file name holds a space and two-byte UTF-8 letters to
// show that neither is mangled.
TEST_F(LastSession, WhatTheUserLeftComesBackInTheNextWindow) {
  {
    MainWindow first;
    FormView& form = first.controls();
    form.SetDlgItemText(ID_PORT_NAME, "BRD3");
    form.SetDlgItemText(ID_FILE_NAME, "runs/Ht \xc3\xa9t\xc3\xa9.txt");
    form.SetDlgItemText(ID_SAMPLES, "120");
    form.SetDlgItemText(ID_K, "2,3");  // as typed, comma and all
    form.SetDlgItemText(ID_HYST, "0.5");
    form.CheckRadioButton(ID_PSD, ID_ONOFF, ID_BPSD);
    form.SetComboSelection(ID_FILTER, 3);
    ASSERT_TRUE(SessionStore(path()).save(form));
  }
  MainWindow next;
  ASSERT_TRUE(SessionStore(path()).restore(next.controls()));
  EXPECT_EQ(text(next, ID_PORT_NAME), "BRD3");
  EXPECT_EQ(text(next, ID_FILE_NAME), "runs/Ht \xc3\xa9t\xc3\xa9.txt");
  EXPECT_EQ(text(next, ID_SAMPLES), "120");
  EXPECT_EQ(text(next, ID_K), "2,3");
  EXPECT_EQ(text(next, ID_HYST), "0.5");
  // Not filled in above: an empty box comes back empty.
  EXPECT_EQ(text(next, ID_W), "");
  EXPECT_EQ(next.controls().IsDlgButtonChecked(ID_BPSD), 1);
  EXPECT_EQ(next.controls().IsDlgButtonChecked(ID_PSD), 0);
  EXPECT_EQ(next.controls().GetComboSelection(ID_FILTER), 3);
}

TEST_F(LastSession, TheStoreLivesUnderXdgConfigHome) {
  // Declared before the window, so the window is destroyed while the variables still have the
  // test's values.
  Environment env;
  env.set("XDG_CONFIG_HOME", dir.string().c_str());
  EXPECT_EQ(SessionStore::defaultPath().toStdString(), dir.string() + "/kestrion/kestrion.conf");
  MainWindow w;
  w.controls().SetDlgItemText(ID_PORT_NAME, "SIM");
  EXPECT_TRUE(SessionStore().save(w.controls())) << "the folder is made";
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.string() + "/kestrion/kestrion.conf"));
}

// One row of environment values; a null goes straight to Environment::set, which unsets the
// variable.
struct Homes {
  const char* name;
  const char* xdg;   // null: unset
  const char* home;  // null: unset
};

class NoConfigHome : public LastSession, public ::testing::WithParamInterface<Homes> {};

// A relative XDG_CONFIG_HOME, or neither variable: no folder is the
// store's, and none is made in the working folder or at the root.
TEST_P(NoConfigHome, NothingIsKept) {
  Environment env;
  env.set("XDG_CONFIG_HOME", GetParam().xdg);
  env.set("HOME", GetParam().home);
  const std::filesystem::path before = std::filesystem::current_path();
  // The working folder becomes the empty temporary one, so a store written to a relative path
  // would land there and fail the is_empty check below.
  std::filesystem::current_path(dir.path());
  EXPECT_EQ(SessionStore::defaultPath(), QString());
  MainWindow w;
  testing::internal::CaptureStderr();
  SessionStore store;
  EXPECT_FALSE(store.restore(w.controls()));
  EXPECT_FALSE(store.save(w.controls()));
  const std::string said = testing::internal::GetCapturedStderr();
  // Put back ahead of the remaining checks, because the working folder is shared by the whole
  // process and later tests.
  std::filesystem::current_path(before);
  EXPECT_NE(said.find("is not kept"), std::string::npos) << said;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // Where a path built from an empty HOME would end up.
  EXPECT_FALSE(std::filesystem::exists("/.config/kestrion/kestrion.conf"));
}

// The RelativeXdg row has an absolute HOME, yet still expects no path: a relative XDG_CONFIG_HOME
// does not fall back to HOME. The last argument names each case after its row.
INSTANTIATE_TEST_SUITE_P(Environments, NoConfigHome,
                         ::testing::Values(Homes{"NeitherSet", nullptr, nullptr},
                                           Homes{"RelativeXdg", "conf", "/nonexistent-home"},
                                           Homes{"RelativeHomeOnly", nullptr, "home"}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the store points to, or what it was when it was refused, is never
// overwritten at exit: a link is left a link, and its target keeps its bytes.
TEST_F(LastSession, ALinkIsNeverWrittenThrough) {
  const std::string target = dir.string() + "/precious";
  std::ofstream(target, std::ios::binary) << "root:x:0:0\n";
  ASSERT_EQ(symlink(target.c_str(), path().toStdString().c_str()), 0);
  MainWindow w;
  w.controls().SetDlgItemText(ID_PORT_NAME, "SIM");
  testing::internal::CaptureStderr();
  // One object makes both calls, as over a window's life.
  SessionStore store(path());
  EXPECT_FALSE(store.restore(w.controls()));
  EXPECT_FALSE(store.save(w.controls()));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("is a symbolic link"), std::string::npos) << said;
  // One line for two refused calls: the save after a refused restore fails without repeating the
  // message.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(read(target), "root:x:0:0\n");
  // A save that put a new file in the link's place would leave the target intact but fail here.
  EXPECT_TRUE(std::filesystem::is_symlink(path().toStdString()));
}

// A link made while the window ran (none at the start) is not followed
// either: the save fails and says so.
TEST_F(LastSession, ALinkMadeMeanwhileIsNotFollowed) {
  MainWindow w;
  SessionStore store(path());
  // False because nothing is there yet, which is no refusal; the link appears after this, so the
  // save has to notice it by itself.
  EXPECT_FALSE(store.restore(w.controls()));
  const std::string target = dir.string() + "/precious";
  std::ofstream(target, std::ios::binary) << "keep";
  ASSERT_EQ(symlink(target.c_str(), path().toStdString().c_str()), 0);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(store.save(w.controls()));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("symbolic link"), std::string::npos) << said;
  EXPECT_EQ(read(target), "keep");
}

TEST_F(LastSession, SavingLeavesOnlyTheStoreInItsFolder) {
  MainWindow w;
  SessionStore store(path());
  EXPECT_FALSE(store.restore(w.controls()));
  ASSERT_TRUE(store.save(w.controls()));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    names.push_back(e.path().filename().string());
  // A temporary or lock file left behind would be a second name here. With one name expected, the
  // iterator's unspecified order does not matter.
  EXPECT_EQ(names, std::vector<std::string>{"kestrion.conf"});
  EXPECT_NE(read(path().toStdString()).find("format=1"), std::string::npos);
}

// A store of another version, a huge one or a FIFO is refused at the start,
// and is the same after the session ends.
TEST_F(LastSession, ARefusedStoreIsLeftAsItIs) {
  // Well formed apart from the version, so the format number alone is the reason to refuse it.
  const std::string other = "format=2\nport=COM9\n";
  write(other);
  MainWindow w;
  testing::internal::CaptureStderr();
  SessionStore store(path());
  EXPECT_FALSE(store.restore(w.controls()));
  EXPECT_FALSE(store.save(w.controls()));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("leaving it as it is"), std::string::npos) << said;
  EXPECT_EQ(read(path().toStdString()), other);
}

TEST_F(LastSession, AHugeStoreIsRefusedUnread) {
  // Sparse: a gigabyte of nothing that a whole read would still allocate.
  write("format=1\nport=COM9\n");
  // Grows the file to 2^30 bytes behind a valid beginning, so size is the one thing wrong with it;
  // the port box staying empty shows that the beginning was not used.
  ASSERT_EQ(truncate(path().toStdString().c_str(), off_t{1} << 30), 0);
  MainWindow w;
  testing::internal::CaptureStderr();
  SessionStore store(path());
  EXPECT_FALSE(store.restore(w.controls()));
  EXPECT_FALSE(store.save(w.controls()));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("larger than 64 kB"), std::string::npos) << said;
  EXPECT_EQ(text(w, ID_PORT_NAME), "");
  EXPECT_EQ(std::filesystem::file_size(path().toStdString()), std::uintmax_t{1} << 30);
}

TEST_F(LastSession, AFifoIsNeitherWaitedOnNorWritten) {
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here: a plain
  // open would hang the test.
  ASSERT_EQ(mkfifo(path().toStdString().c_str(), 0600), 0);
  MainWindow w;
  testing::internal::CaptureStderr();
  SessionStore store(path());
  EXPECT_FALSE(store.restore(w.controls()));
  EXPECT_FALSE(store.save(w.controls()));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("no plain file"), std::string::npos) << said;
  struct stat st;
  // lstat looks at the entry itself, so a regular file or a link put in its place would be
  // noticed.
  ASSERT_EQ(lstat(path().toStdString().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A std::string for the content, as one row holds zero bytes; `said` is a fragment that the
// message on stderr must contain.
struct BadStore {
  const char* name;
  std::string content;  // empty: a folder where the file should be
  const char* said;
};

// GoogleTest finds this by argument type, so it has to stay in the namespace of BadStore. Without
// it a failure would print the struct's raw bytes.
void PrintTo(const BadStore& b, std::ostream* os) {
  *os << b.name;
}

class BadSession : public LastSession, public ::testing::WithParamInterface<BadStore> {};

TEST_P(BadSession, ChangesNothingAndSaysWhy) {
  const BadStore& bad = GetParam();
  if (bad.content.empty())
    std::filesystem::create_directory(path().toStdString());
  else
    write(bad.content);
  MainWindow w;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SessionStore(path()).restore(w.controls()));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(bad.said), std::string::npos) << said;
  EXPECT_NE(said.find(path().toStdString()), std::string::npos) << said;
  // The file name box of a new window starts as "Ht.txt" and the port box empty; both must still
  // be so.
  EXPECT_EQ(text(w, ID_FILE_NAME), "Ht.txt");
  EXPECT_EQ(text(w, ID_PORT_NAME), "");
}

// The garbage row gives its length because the text would otherwise stop at the first zero byte,
// after seven bytes. Its literal is split after \x7f since the E that follows is a hex digit and
// would join the escape.
INSTANTIATE_TEST_SUITE_P(Stores, BadSession,
                         ::testing::Values(BadStore{"Unreadable", "", "cannot be read"},
                                           BadStore{
                                               "Garbage",
                                               std::string("\x7f"
                                                           "ELF\x02\x01\x01\0\0port=COM9\n\xff\xfe",
                                                           20),
                                               "is not one this version keeps"},
                                           BadStore{"OtherFormat", "format=2\nport=COM9\n",
                                                    "is not one this version keeps"},
                                           BadStore{"NoFormat", "[General]\nport=COM9\n",
                                                    "is not one this version keeps"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Values are judged one by one: the port is taken, while a 400-character file name, a filter index
// of 9 and an unknown regulator name leave their controls as they were. The restore still counts
// as done.
TEST_F(LastSession, AValueThatDoesNotFitItsControlIsSkipped) {
  write("format=1\nport=USB1\nfile=" + std::string(400, 'x') +
        "\nform/filter=9\nform/regulator=PID\n");
  MainWindow w;
  ASSERT_TRUE(SessionStore(path()).restore(w.controls()));
  EXPECT_EQ(text(w, ID_PORT_NAME), "USB1");
  EXPECT_EQ(text(w, ID_FILE_NAME), "Ht.txt");
  // -1 means no entry is selected.
  EXPECT_EQ(w.controls().GetComboSelection(ID_FILTER), -1);
  EXPECT_EQ(w.controls().IsDlgButtonChecked(ID_PSD), 0);
}

// A first run: restore returns false, as for a refused store, so the silence on stderr is what
// tells the two apart. The capture starts after the window is made, leaving out anything printed
// while building it.
TEST_F(LastSession, NoStoreYetIsNoError) {
  MainWindow w;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SessionStore(path()).restore(w.controls()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace kestrion
