// The window's last session: what the user left in the boxes comes back in a
// new window, the store lives under XDG_CONFIG_HOME, and a store that cannot
// be read or is not one of ours changes nothing and is reported on stderr.
#include "qt/session_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QFile>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/temp_dir.h"
#include "qt/main_window.h"
#include "ui/layout.h"

namespace kestrion {
namespace {

std::string text(MainWindow& w, int id) {
  char buf[300] = {};
  w.controls().GetWindowText(id, buf, sizeof buf);
  return buf;
}

class LastSession : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.made()); }
  QString path() const { return QString::fromStdString(dir.string() + "/kestrion.conf"); }
  void write(const std::string& content) {
    std::ofstream(path().toStdString(), std::ios::binary) << content;
  }

  test::TempDir dir{"session"};
};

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
  EXPECT_EQ(text(next, ID_W), "");
  EXPECT_EQ(next.controls().IsDlgButtonChecked(ID_BPSD), 1);
  EXPECT_EQ(next.controls().IsDlgButtonChecked(ID_PSD), 0);
  EXPECT_EQ(next.controls().GetComboSelection(ID_FILTER), 3);
}

TEST_F(LastSession, TheStoreLivesUnderXdgConfigHome) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string previous = saved != nullptr ? saved : "";
  setenv("XDG_CONFIG_HOME", dir.string().c_str(), 1);
  EXPECT_EQ(SessionStore::defaultPath().toStdString(), dir.string() + "/kestrion/kestrion.conf");
  MainWindow w;
  w.controls().SetDlgItemText(ID_PORT_NAME, "SIM");
  EXPECT_TRUE(SessionStore().save(w.controls())) << "the folder is made";
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.string() + "/kestrion/kestrion.conf"));
  if (saved != nullptr)
    setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

struct BadStore {
  const char* name;
  std::string content;  // empty: a folder where the file should be
  const char* said;
};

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
  EXPECT_EQ(text(w, ID_FILE_NAME), "Ht.txt");
  EXPECT_EQ(text(w, ID_PORT_NAME), "");
}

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

TEST_F(LastSession, AValueThatDoesNotFitItsControlIsSkipped) {
  write("format=1\nport=USB1\nfile=" + std::string(400, 'x') +
        "\nform/filter=9\nform/regulator=PID\n");
  MainWindow w;
  ASSERT_TRUE(SessionStore(path()).restore(w.controls()));
  EXPECT_EQ(text(w, ID_PORT_NAME), "USB1");
  EXPECT_EQ(text(w, ID_FILE_NAME), "Ht.txt");
  EXPECT_EQ(w.controls().GetComboSelection(ID_FILTER), -1);
  EXPECT_EQ(w.controls().IsDlgButtonChecked(ID_PSD), 0);
}

TEST_F(LastSession, NoStoreYetIsNoError) {
  MainWindow w;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SessionStore(path()).restore(w.controls()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace kestrion
