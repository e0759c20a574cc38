// The window's session through the keeper: what the user left in the form
// comes back in a fresh one, switches included; a store that is refused
// changes nothing and is not written over; values that do not fit their
// controls are skipped.
#include "ui/session_keeper.h"

#include <gtest/gtest.h>

#include <string>

#include "common/fake_form.h"
#include "model/export_files.h"

namespace kestrion {
namespace {

// A store in memory: what was written, and the fault each call gives.
struct MemoryFile final : SessionFile {
  // On a fault the text is emptied, so a keeper that overlooked the fault would see no contents.
  SessionFault read(std::string* out) override {
    *out = readFault == SessionFault::None ? bytes : std::string();
    return readFault;
  }
  SessionFault write(const std::string& in) override {
    // Failed writes are counted too, so writes == 0 means that no attempt was made. The bytes
    // change only when the write succeeds.
    ++writes;
    if (writeFault == SessionFault::None) bytes = in;
    return writeFault;
  }
  std::string bytes;
  SessionFault readFault = SessionFault::None;
  SessionFault writeFault = SessionFault::None;
  int writes = 0;
};

// Values that are easily changed on the way: a backslash and UTF-8 letters in the file name, a
// decimal comma in K, and an empty Ti. They must come back exactly as typed.
void fillForm(test::FakeForm& form) {
  form.texts[ID_PORT_NAME] = "COM12";
  form.texts[ID_FILE_NAME] = "runs\\Ht \xc3\xa9t\xc3\xa9.txt";
  form.texts[ID_SAMPLES] = "120";
  form.texts[ID_W] = "1.5";
  form.texts[ID_K] = "2,3";
  form.texts[ID_TI] = "";
  form.texts[ID_HYST] = "0.25";
  form.checked[ID_BPSD] = true;
  form.selection = 2;
}

TEST(SessionKeeper, WhatTheUserLeftComesBack) {
  MemoryFile file;
  test::FakeForm left;
  fillForm(left);
  PanelSwitches switched;
  switched.scale = true;
  // A new PanelSwitches has keepRuns on, so off is the value that shows it was really stored.
  switched.keepRuns = false;
  SessionKeeper first(file, "\r\n");
  ASSERT_EQ(first.save(left, &switched), SessionFault::None);
  // The line end given to the keeper is the one that is written. The second keeper then reads the
  // same bytes back.
  EXPECT_NE(file.bytes.find("\r\n"), std::string::npos);

  test::FakeForm next;
  next.texts[ID_TI] = "0.8";  // an empty box comes back empty
  PanelSwitches switches;
  // Set to the opposite of what was saved. If restore passed over switches that were off, this one
  // would stay on.
  switches.overlay = true;
  bool restored = false;
  // A second keeper, so that the values can have come only through the file and not from anything
  // the first one remembers.
  SessionKeeper second(file, "\r\n");
  ASSERT_EQ(second.restore(next, &switches, &restored), SessionFault::None);
  EXPECT_TRUE(restored);
  for (const int id : {static_cast<int>(ID_PORT_NAME), static_cast<int>(ID_FILE_NAME),
                       static_cast<int>(ID_SAMPLES), static_cast<int>(ID_W), static_cast<int>(ID_K),
                       static_cast<int>(ID_TI), static_cast<int>(ID_HYST)})
    EXPECT_EQ(next.texts[id], left.texts[id]) << "control " << id;
  EXPECT_TRUE(next.checked[ID_BPSD]);
  EXPECT_FALSE(next.checked[ID_PSD]);
  EXPECT_EQ(next.selection, 2);
  EXPECT_TRUE(switches.scale);
  EXPECT_FALSE(switches.overlay) << "a switch left off comes back off";
  EXPECT_FALSE(switches.keepRuns);
}

TEST(SessionKeeper, NoStoreYetIsNoFaultAndSavingMakesOne) {
  MemoryFile file;
  test::FakeForm form;
  form.texts[ID_FILE_NAME] = "Ht.txt";
  // Starts as true, so restore has to write false itself when there was nothing to bring back. The
  // null switches show that a caller may leave them out.
  bool restored = true;
  SessionKeeper keeper(file, "\n");
  EXPECT_EQ(keeper.restore(form, nullptr, &restored), SessionFault::None);
  EXPECT_FALSE(restored);
  EXPECT_EQ(form.texts[ID_FILE_NAME], "Ht.txt");
  EXPECT_EQ(keeper.save(form), SessionFault::None);
  EXPECT_EQ(file.writes, 1);
}

// One store that must be refused: its contents, the fault reading it gives, and the fault the
// keeper must report. The last two differ when the file reads well but its contents are wrong.
struct BadStore {
  const char* name;
  std::string bytes;
  SessionFault readFault;
  SessionFault said;
};

// GoogleTest finds this by name and argument type and prints the case's name with a failure, not
// the bytes of the struct.
void PrintTo(const BadStore& b, std::ostream* os) {
  *os << b.name;
}

class RefusedStore : public ::testing::TestWithParam<BadStore> {};

TEST_P(RefusedStore, ChangesNothingAndIsLeftAsItIs) {
  MemoryFile file;
  file.bytes = GetParam().bytes;
  file.readFault = GetParam().readFault;
  test::FakeForm form;
  form.texts[ID_FILE_NAME] = "Ht.txt";
  SessionKeeper keeper(file, "\n");
  PanelSwitches switches;
  // Changed from its default, so that a refused restore which reset the switches would be noticed.
  switches.scale = true;
  EXPECT_EQ(keeper.restore(form, &switches), GetParam().said);
  EXPECT_TRUE(switches.scale);
  EXPECT_EQ(form.texts[ID_FILE_NAME], "Ht.txt");
  // Asks with count, because reading through [] would itself create the entry. The port must not
  // be set even where the refused store has a good port line, as in Foreign and Malformed.
  EXPECT_EQ(form.texts.count(ID_PORT_NAME), 0u);
  // The keeper remembers that restore was refused: save gives the same fault and does not try to
  // write, so the user's file keeps its contents.
  EXPECT_EQ(keeper.save(form), GetParam().said);
  EXPECT_EQ(file.writes, 0);
  EXPECT_EQ(file.bytes, GetParam().bytes);
  EXPECT_STRNE(sessionFaultText(GetParam().said), sessionFaultText(SessionFault::None));
}

// TooLarge has a port value of kMaxSessionBytes characters, so the text before it puts the whole
// over the limit. The last three fail in reading and have no contents. The lambda gives each test
// its case's name, which must be letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Stores, RefusedStore,
    ::testing::Values(
        BadStore{"Foreign", "[General]\nport=COM9\n", SessionFault::None, SessionFault::Foreign},
        BadStore{"Malformed", "format=1\nport=COM9\nthis is no line\n", SessionFault::None,
                 SessionFault::Malformed},
        BadStore{"TooLarge", "format=1\nport=" + std::string(kMaxSessionBytes, 'x'),
                 SessionFault::None, SessionFault::TooLarge},
        BadStore{"Link", "", SessionFault::Link, SessionFault::Link},
        BadStore{"NoPlainFile", "", SessionFault::NotPlainFile, SessionFault::NotPlainFile},
        BadStore{"Unreadable", "", SessionFault::Unreadable, SessionFault::Unreadable}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionKeeper, ValuesThatDoNotFitAreSkipped) {
  MemoryFile file;
  // The store is well formed but some of its values are not usable: a file name one character too
  // long, a filter and a regulator the form does not have, and a switch that says "yes". Each is
  // skipped by itself, so the port and the scale switch beside them are still taken.
  file.bytes = "format=1\nport=USB1\nfile=" + std::string(kMaxFileName + 1, 'x') +
               "\n[form]\nfilter=9\nregulator=PID\n[panel]\noverlay=yes\nscale=true\n";
  test::FakeForm form;
  form.texts[ID_FILE_NAME] = "Ht.txt";
  PanelSwitches switches;
  switches.overlay = true;
  SessionKeeper keeper(file, "\n");
  ASSERT_EQ(keeper.restore(form, &switches), SessionFault::None);
  EXPECT_EQ(form.texts[ID_PORT_NAME], "USB1");
  EXPECT_EQ(form.texts[ID_FILE_NAME], "Ht.txt");
  // Still no selection: filter=9 is dropped, not moved to the nearest entry.
  EXPECT_EQ(form.selection, -1);
  for (const RegulatorType& t : kRegulatorTypes) EXPECT_FALSE(form.checked[t.buttonId]);
  EXPECT_TRUE(switches.overlay) << "\"yes\" is no switch's value";
  EXPECT_TRUE(switches.scale);
  EXPECT_TRUE(switches.keepRuns) << "a switch the store lacks keeps its value";
}

TEST(SessionKeeper, TheLongestFileNameFits) {
  MemoryFile file;
  // Exactly kMaxFileName characters. The test above refuses one more, so together they fix the
  // limit on both sides.
  const std::string longest(kMaxFileName, 'y');
  file.bytes = "format=1\nfile=" + longest + "\n";
  test::FakeForm form;
  SessionKeeper keeper(file, "\n");
  ASSERT_EQ(keeper.restore(form), SessionFault::None);
  EXPECT_EQ(form.texts[ID_FILE_NAME], longest);
}

TEST(SessionKeeper, AFailedWriteIsSaidAndARestoreLaterWorksAgain) {
  MemoryFile file;
  file.writeFault = SessionFault::Unwritable;
  test::FakeForm form;
  SessionKeeper keeper(file, "\n");
  EXPECT_EQ(keeper.save(form), SessionFault::Unwritable);
  // Put in by hand, since the failed write left bytes as they were. The write fault is still set,
  // but it must not keep a later restore from reading.
  file.bytes = "format=1\nport=SIM\n";
  ASSERT_EQ(keeper.restore(form), SessionFault::None);
  EXPECT_EQ(form.texts[ID_PORT_NAME], "SIM");
}

}  // namespace
}  // namespace kestrion
