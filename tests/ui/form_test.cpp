// The window's logic against a fake form, a recording channel and a fake
// message box: what the form reads and shows, what each command posts, and
// what happens to every result and notification handed to the window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/comma_locale.h"
#include "common/fake_form.h"
#include "common/temp_dir.h"
#include "ui/layout.h"
#include "ui/window_logic.h"

namespace kestrion {
namespace {

using test::FakeForm;

// Stands in for the communication thread and owns the payload of every message it accepted. Tests
// may read a payload through lParam until releaseAll or the destructor frees it.
struct RecordingChannel : MessageChannel {
  ~RecordingChannel() { releaseAll(); }
  // What the communication thread does with each message it is done with.
  void releaseAll() {
    for (const Message& m : posted) releasePayload(Direction::ToComm, m);
    // The list must be emptied along with the payloads, or the destructor would free them a second
    // time.
    posted.clear();
  }
  bool post(const Message& m) override {
    // A refused message is not recorded, because its payload stays with the sender. Recording it
    // would make releaseAll free a block the window has already freed.
    if (refuse) return false;
    posted.push_back(m);
    return true;
  }
  bool refuse = false;
  std::vector<Message> posted;
};

struct FakeBox : MessageBoxView {
  void show(const char* text, const char* caption) override {
    // Caption and text are joined with a bar so that one comparison checks both.
    shown.push_back(std::string(caption) + "|" + text);
  }
  std::vector<std::string> shown;
};

// Exports go straight to the target, or fail when told.
struct FakeFiles : ExportFiles {
  std::FILE* createTemporaryBeside(const char* target, char*, std::size_t) override {
    // The target is noted before anything can fail, so an empty `targets` shows that an export
    // stopped before it asked for a file.
    targets.push_back(target);
    return nullptr;
  }
  bool isWrittenInPlace(const char*) override { return true; }
  bool commit(std::FILE*) override { return false; }
  bool replace(const char*, const char*) override { return false; }
  PathKind kindOf(const char*) override { return PathKind::Unknown; }
  std::vector<std::string> targets;
};

class Window : public ::testing::Test {
 protected:
  regSettings_float readForm() {
    // Zeroed first, so a field that the reading leaves alone compares as 0 and not as whatever was
    // on the stack.
    regSettings_float s{};
    UiGetEDITboxes(form, &s);
    return s;
  }
  float readW(const std::string& text) {
    form.texts[ID_W] = text;
    return readForm().iW;
  }
  // Results posted to the window are blocks from the C allocator that the window takes over, so a
  // test must not free them or hand over a stack address. T has to be a plain record, since the
  // value is assigned into raw memory.
  template <class T>
  T* heapCopy(const T& value) {
    auto* block = static_cast<T*>(std::malloc(sizeof(T)));
    *block = value;
    return block;
  }

  FakeForm form;
  RecordingChannel channel;
  FakeBox box;
  FakeFiles files;
  // Declared after the fakes it is given, so they are constructed before it and destroyed after
  // it.
  MainWindowLogic logic{form, channel, box, files};
};

// The first comma counts as a decimal point and reading stops at the first character that does not
// fit: "1,5,2" becomes "1.5,2" and reads as 1.5. Text with no number gives 0. In the long case the
// first 23 characters are "0.", twenty zeros and the 1, hence 1e-21 without the digits that
// follow.
TEST_F(Window, NumberTextsReadAsScanfWouldAfterTheFirstComma) {
  struct Case {
    const char* text;
    float value;
  };
  const Case cases[] = {
      {"1,5", 1.5f},
      {"1,5,2", 1.5f},
      {"12abc", 12.0f},
      {"abc", 0.0f},
      {"", 0.0f},
      {"  -2.5e1", -25.0f},
      {",5", 0.5f},
      // 30 characters, of which only the first 23 are read.
      {"0.000000000000000000001234567", 1e-21f},
  };
  for (const Case& c : cases) EXPECT_EQ(readW(c.text), c.value) << '"' << c.text << '"';
}

// Each box gets a different number, so two fields swapped in the reading cannot go unnoticed. The
// filter is the index of the combo's entry, stored as a float.
TEST_F(Window, EveryBoxFillsItsOwnField) {
  const std::pair<int, float> boxes[] = {{ID_W, 1},    {ID_TVZ, 2},     {ID_K, 3},
                                         {ID_TI, 4},   {ID_TD, 5},      {ID_N, 6},
                                         {ID_BETA, 7}, {ID_AWINDUP, 8}, {ID_HYST, 9}};
  for (const auto& [id, value] : boxes) form.texts[id] = std::to_string(value);
  form.selection = 3;
  const regSettings_float s = readForm();
  EXPECT_EQ(s.iW, 1);
  EXPECT_EQ(s.iTvz, 2);
  EXPECT_EQ(s.iK, 3);
  EXPECT_EQ(s.iTi, 4);
  EXPECT_EQ(s.iTd, 5);
  EXPECT_EQ(s.iN, 6);
  EXPECT_EQ(s.iBeta, 7);
  EXPECT_EQ(s.iAwindup, 8);
  EXPECT_EQ(s.iHyst, 9);
  EXPECT_EQ(s.iFltr, 3.0f);
}

// With no button checked the type is 0, and with nothing selected the combo's -1 goes into the
// record unchanged. The type values are 1, 2 and 4, so a type cannot be worked out from the
// button's position.
TEST_F(Window, RegulatorTypeAndFilterReadFromButtonsAndCombo) {
  regSettings_float none = readForm();
  EXPECT_EQ(none.iRegul, 0);
  EXPECT_EQ(none.iFltr, -1.0f);
  const std::pair<int, int> buttons[] = {{ID_PSD, 1}, {ID_BPSD, 2}, {ID_ONOFF, 4}};
  for (const auto& [id, regul] : buttons) {
    form.CheckRadioButton(ID_PSD, ID_ONOFF, id);
    EXPECT_EQ(readForm().iRegul, regul) << id;
  }
}

// Numbers are printed as %g does, with six significant digits: 1/3 shows as 0.333333 and 1e6 as
// 1e+06. What the form shows can therefore be less exact than the record. The filter is cut toward
// zero, so 2.9 selects entry 2.
TEST_F(Window, ShowingARecordPrintsGAndMapsTypeAndFilter) {
  regSettings_float s{};
  s.iW = 1.5f;
  s.iTvz = 0.0001f;
  s.iK = 1e6f;
  s.iHyst = -3.25f;
  s.iTi = 1.0f / 3;
  s.iRegul = 2;
  s.iFltr = 2.9f;
  UiSetEDITboxes(form, &s);
  EXPECT_EQ(form.texts[ID_W], "1.5");
  EXPECT_EQ(form.texts[ID_TVZ], "0.0001");
  EXPECT_EQ(form.texts[ID_K], "1e+06");
  EXPECT_EQ(form.texts[ID_TI], "0.333333");
  EXPECT_EQ(form.texts[ID_TD], "0");
  EXPECT_EQ(form.texts[ID_HYST], "-3.25");
  EXPECT_EQ(form.selection, 2);  // "Back differences"
  EXPECT_TRUE(form.checked[ID_BPSD]);

  struct Case {
    int8_t regul;
    int checkedId;  // 0: none
  };
  // Everything from 3 up shows as on-off and everything below 1 as no button. The order helps: 0
  // follows 127, so the button checked for 127 must be cleared again and not merely left unset.
  for (Case c : {Case{1, ID_PSD}, Case{3, ID_ONOFF}, Case{4, ID_ONOFF}, Case{127, ID_ONOFF},
                 Case{0, 0}, Case{-1, 0}}) {
    s.iRegul = c.regul;
    UiSetEDITboxes(form, &s);
    for (int id : {ID_PSD, ID_BPSD, ID_ONOFF})
      EXPECT_EQ(form.checked[id], id == c.checkedId) << int(c.regul) << " " << id;
  }
  // The first value follows a selected entry, so -1 has to be set actively. NaN needs care because
  // converting it to an integer is undefined in C++ and it fails every ordered comparison.
  for (float fltr : {-1.0f, 4.0f, NAN}) {
    s.iFltr = fltr;
    UiSetEDITboxes(form, &s);
    EXPECT_EQ(form.selection, -1) << fltr;
  }
  s.iFltr = -0.5f;  // toward zero: the first entry
  UiSetEDITboxes(form, &s);
  EXPECT_EQ(form.selection, 0);
}

TEST_F(Window, FormDoesNotFollowADecimalCommaLocale) {
  // The locale is changed for the life of this object. The C library's number functions follow it,
  // so a plain printf would show 0,75 here and a plain scanf would stop at the point of "1.5".
  test::CommaLocale comma;
  EXPECT_EQ(readW("1.5"), 1.5f);
  EXPECT_EQ(readW("2,25"), 2.25f);
  regSettings_float s{};
  s.iW = 0.75f;
  UiSetEDITboxes(form, &s);
  EXPECT_EQ(form.texts[ID_W], "0.75");
}

// Only the first nine characters of the box count, so "1234567890123" gives 123456789. "-5" wraps
// to 4294967291, which is 2^32 - 5: the count is a 32-bit unsigned and is not sign-extended when
// it goes into a wider lParam.
TEST_F(Window, GetHtPostsTheCountReadAsUnsigned) {
  struct Case {
    const char* text;
    uintptr_t count;
  };
  for (Case c : {Case{"", 0}, Case{"12,7", 12}, Case{"x", 0}, Case{"300", 300},
                 Case{"1234567890123", 123456789}, Case{"-5", 4294967291u}}) {
    form.texts[ID_SAMPLES] = c.text;
    // Frees the message of the previous pass, so posted[0] is the one this click sends.
    channel.releaseAll();
    EXPECT_TRUE(logic.OnBtnClick(ID_GET_HT));
    ASSERT_EQ(channel.posted.size(), 1u);
    EXPECT_EQ(channel.posted[0].id, MSG_MEAS_HT);
    EXPECT_EQ(channel.posted[0].wParam, 0u);
    EXPECT_EQ(channel.posted[0].lParam, c.count) << '"' << c.text << '"';
  }
}

TEST_F(Window, SetRegulatorPostsTheFormAsAHeapRecord) {
  form.fillSettings();
  form.texts[ID_W] = "2,5";
  form.CheckRadioButton(ID_PSD, ID_ONOFF, ID_ONOFF);
  logic.OnBtnClick(ID_SET_REGULATOR);
  ASSERT_EQ(channel.posted.size(), 1u);
  const Message& m = channel.posted[0];
  EXPECT_EQ(m.id, MSG_REG_SET);
  EXPECT_EQ(m.wParam, 0u);
  ASSERT_NE(m.lParam, 0u);
  // Only borrowed: the channel owns the record and frees it at the end of the test.
  const auto* s = reinterpret_cast<const regSettings_float*>(m.lParam);
  EXPECT_EQ(s->iW, 2.5f);
  EXPECT_EQ(s->iRegul, 4);
  // No filter is selected, and the set is still posted, with -1 as its filter.
  EXPECT_EQ(s->iFltr, -1.0f);
}

TEST_F(Window, SetRegulatorTakesACommaAndBlanksAroundANumber) {
  form.fillSettings("1");
  form.texts[ID_K] = " 2,5 ";
  form.texts[ID_W] = "\t-3";
  logic.OnBtnClick(ID_SET_REGULATOR);
  ASSERT_EQ(channel.posted.size(), 1u);
  EXPECT_EQ(channel.posted[0].id, MSG_REG_SET);
  const auto* sent = reinterpret_cast<const regSettings_float*>(channel.posted[0].lParam);
  EXPECT_EQ(sent->iK, 2.5f);
  EXPECT_EQ(sent->iW, -3.0f);
}

// "COM1234567" is cut to "COM123". With six characters at most, a block of eight keeps at least
// two zero bytes, so the name is terminated whatever was typed.
TEST_F(Window, OpenPortPostsAtMostSixCharactersInAZeroedBlockOfEight) {
  for (const char* text : {"COM10", "COM1234567"}) {
    form.texts[ID_PORT_NAME] = text;
    channel.releaseAll();
    logic.OnBtnClick(ID_OPEN_PORT);
    ASSERT_EQ(channel.posted.size(), 1u);
    EXPECT_EQ(channel.posted[0].id, MSG_OPEN_PORT);
    const char* name = reinterpret_cast<const char*>(channel.posted[0].lParam);
    EXPECT_EQ(std::string(name), std::string(text).substr(0, 6));
    for (std::size_t i = std::strlen(name); i < 8; ++i) EXPECT_EQ(name[i], '\0');
  }
}

TEST_F(Window, LoadPostsNoPayloadAndOtherIdentifiersPostNothing) {
  logic.OnBtnClick(ID_LOAD_REGULATOR);
  ASSERT_EQ(channel.posted.size(), 1u);
  EXPECT_EQ(channel.posted[0].id, MSG_REG_GET);
  EXPECT_EQ(channel.posted[0].lParam, 0u);
  // Identifiers without a command are still answered with true, so the return value does not tell
  // whether something was posted.
  for (unsigned id : {202u, 204u, 206u, 240u, 241u, 242u, 0u}) EXPECT_TRUE(logic.OnBtnClick(id));
  EXPECT_EQ(channel.posted.size(), 1u);
}

// buttonClicked runs the command first and then posts MSG_WAKE, even when the command posted
// nothing. The wake has to come second, so that the command is already queued when the thread
// looks. The other tests call OnBtnClick directly and so see no wake.
TEST_F(Window, EveryClickWakesTheThreadAfterItsCommand) {
  logic.buttonClicked(ID_LOAD_REGULATOR);
  logic.buttonClicked(ID_PSD);  // posts nothing of its own
  std::vector<unsigned> ids;
  for (const Message& m : channel.posted) ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<unsigned>{MSG_REG_GET, MSG_WAKE, MSG_WAKE}));
}

TEST_F(Window, ClosingReleasesThePlot) {
  auto* block = static_cast<MeasData*>(std::calloc(MEAS_BUFF_LEN, sizeof(MeasData)));
  // Only entries marked as received count as points; the rest of the zeroed block is ignored,
  // which gives 3.
  for (int i = 0; i < 3; ++i) block[i].iReceived = true;
  logic.onPosted({MSG_MEAS_HT, reinterpret_cast<uintptr_t>(block), 0});
  ASSERT_EQ(logic.graph.points, 3);
  logic.windowClosing();
  EXPECT_EQ(logic.graph.points, 0);
  // The pointer is cleared along with the count, so nothing that looks at the graph after closing
  // can reach the released points.
  EXPECT_EQ(logic.graph.iEqPt, nullptr);
}

// Covers the two commands that send a heap block, the settings record and the port name. Ownership
// passes to the channel only when post returns true.
TEST_F(Window, RefusedPostsFreeTheirPayloads) {
  // The sanitizer run reports the blocks if they leak.
  channel.refuse = true;
  form.fillSettings();
  logic.OnBtnClick(ID_SET_REGULATOR);
  logic.OnBtnClick(ID_OPEN_PORT);
  EXPECT_TRUE(channel.posted.empty());
}

TEST_F(Window, ExportUsesTheNameAsTypedAndReportsAFailure) {
  const test::TempDir folder{"form"};
  ASSERT_TRUE(folder.made());
  auto* block = static_cast<MeasData*>(std::calloc(MEAS_BUFF_LEN, sizeof(MeasData)));
  for (int i = 0; i < 3; ++i)
    block[i] = MeasData{4095, static_cast<uint8_t>(i), 2047, 0, false, true};
  logic.onPosted({MSG_MEAS_HT, reinterpret_cast<uintptr_t>(block), 0});
  // The comma in the name is deliberate: number boxes turn a comma into a point, and the file name
  // must not go through that.
  const std::string name = folder.string() + "/results,1.txt";
  form.texts[ID_FILE_NAME] = name;
  logic.OnBtnClick(ID_EXPORT);
  EXPECT_EQ(files.targets.back(), name);
  EXPECT_TRUE(box.shown.empty());

  // The folder "gone" is never made, so opening the target fails.
  form.texts[ID_FILE_NAME] = folder.string() + "/gone/Ht.txt";
  logic.OnBtnClick(ID_EXPORT);
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0], "Notification|Failed to write the export file.\n");
  // An export is the window's own work and sends nothing to the communication thread.
  EXPECT_TRUE(channel.posted.empty());
}

// With no sample measured (a fresh start restores the file name), Export
// trace would replace an earlier trace with a bare header: it refuses.
TEST_F(Window, ExportOfNothingMeasuredKeepsTheFile) {
  const test::TempDir folder{"form"};
  ASSERT_TRUE(folder.made());
  const std::string name = folder.string() + "/Ht.txt";
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // the click.
  std::ofstream(name, std::ios::binary) << "257 lines of an earlier trace\n";
  form.texts[ID_FILE_NAME] = name;
  logic.OnBtnClick(ID_EXPORT);
  EXPECT_TRUE(files.targets.empty()) << "nothing may be written";
  EXPECT_TRUE(box.shown.empty());
  // The refusal goes to the status line and not to a message box.
  EXPECT_EQ(logic.panel().status.text(), "Nothing measured yet: no file written.");
  std::ifstream in(name, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "257 lines of an earlier trace\n");
}

TEST_F(Window, FileNamesKeepUpTo259CharactersAndALongerOneIsRefused) {
  // Room for the longest name and its terminator; UiGetEDITfileBox relies on the caller's buffer
  // having this size.
  char name[kMaxFileName + 1];
  const std::string longest(kMaxFileName, 'a');
  form.texts[ID_FILE_NAME] = longest;
  EXPECT_TRUE(UiGetEDITfileBox(form, name));
  EXPECT_EQ(std::string(name), longest);

  // Once cut to 259 characters and written under a name nobody typed.
  form.texts[ID_FILE_NAME] = longest + "bcd.txt";
  EXPECT_FALSE(UiGetEDITfileBox(form, name));
  logic.OnBtnClick(ID_EXPORT);
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0], "Notification|File name too long.\n");
  EXPECT_TRUE(files.targets.empty()) << "nothing may be written";
}

// The text is cut at the first CR or LF, whichever comes first, and only then measured. A line end
// at the very start leaves an empty name, which is still reported as true: the function returns
// false for length alone.
TEST_F(Window, TheFileNameEndsAtTheFirstLineEnd) {
  // The Win32 box is multi-line: Enter puts CR LF into the name.
  const struct {
    const char* typed;
    const char* name;
  } cases[] = {
      {"Ht.txt\r\n", "Ht.txt"},
      {"Ht.txt\nrest", "Ht.txt"},
      {"Ht.txt\r", "Ht.txt"},
      {"\r\nHt.txt", ""},
  };
  for (const auto& c : cases) {
    form.texts[ID_FILE_NAME] = c.typed;
    char name[kMaxFileName + 1];
    EXPECT_TRUE(UiGetEDITfileBox(form, name));
    EXPECT_EQ(std::string(name), c.name) << c.typed;
  }
  // A long second line does not make the name too long.
  form.texts[ID_FILE_NAME] = "Ht.txt\r\n" + std::string(400, 'x');
  char name[kMaxFileName + 1];
  EXPECT_TRUE(UiGetEDITfileBox(form, name));
  EXPECT_EQ(std::string(name), "Ht.txt");
}

TEST_F(Window, SettingsResultsAreShownAndNullOnesIgnored) {
  regSettings_float s{};
  s.iK = 2.5f;
  s.iRegul = 1;
  logic.onPosted({MSG_REG_GET, 0, reinterpret_cast<uintptr_t>(heapCopy(s))});
  EXPECT_EQ(form.texts[ID_K], "2.5");
  s.iK = 4.0f;
  EXPECT_EQ(logic.onUsrMessage(MSG_REG_SET, 0, reinterpret_cast<uintptr_t>(heapCopy(s))), 1);
  EXPECT_EQ(form.texts[ID_K], "4");
  // With the texts emptied, anything written for a null result would show up as a new entry.
  form.texts.clear();
  logic.onPosted({MSG_REG_GET, 0, 0});
  logic.onPosted({MSG_REG_SET, 0, 0});
  EXPECT_TRUE(form.texts.empty());
}

TEST_F(Window, SampleBufferFillsStoreAndPlotAndRepaints) {
  // Ten entries are marked as received and the rest stay zero. The whole buffer is copied to the
  // heap, since the window is given a block of MEAS_BUFF_LEN entries and not a count.
  MeasData buffer[MEAS_BUFF_LEN] = {};
  for (int i = 0; i < 10; ++i)
    buffer[i] = MeasData{4095, static_cast<uint8_t>(i), 2047, 0, false, true};
  auto* block = static_cast<MeasData*>(std::malloc(sizeof buffer));
  std::memcpy(block, buffer, sizeof buffer);
  logic.onPosted({MSG_MEAS_HT, reinterpret_cast<uintptr_t>(block), 0});
  EXPECT_EQ(logic.store.numMeasPoints, 10u);
  ASSERT_EQ(logic.graph.points, 10);
  EXPECT_EQ(logic.graph.iEqPt[9].iX, 1289);
  EXPECT_EQ(logic.graph.iEqPt[0].iADC, 91);
  // Where the traces changed is repainted, and nothing else.
  ASSERT_GT(logic.graph.changedCount, 0);
  EXPECT_EQ(form.invalidated,
            std::vector<Rect>(logic.graph.changed, logic.graph.changed + logic.graph.changedCount));

  const std::size_t repaints = form.invalidated.size();
  // Samples travel in wParam, while settings travel in lParam, so the null here is the first
  // value. It must leave the store as it was and ask for no repaint.
  logic.onPosted({MSG_MEAS_HT, 0, 0});
  EXPECT_EQ(logic.store.numMeasPoints, 10u);
  EXPECT_EQ(form.invalidated.size(), repaints);
}

TEST_F(Window, NotificationsAreShownCutTo255AndFreed) {
  const std::string text(300, 'n');
  // The extra zeroed byte terminates the text, which memcpy below does not copy.
  char* block = static_cast<char*>(std::calloc(text.size() + 1, 1));
  std::memcpy(block, text.data(), text.size());
  logic.onPosted({MSG_MSGBOX, 0, reinterpret_cast<uintptr_t>(block)});
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0], "Notification|" + text.substr(0, 255));
  // TextBuffer holds the cut text with its terminator: 255 of the 300 characters remain.
  EXPECT_EQ(std::strlen(logic.TextBuffer), 255u);

  // With neither a notice number nor a text there is nothing to say, so no empty box may appear.
  logic.onPosted({MSG_MSGBOX, 0, 0});
  logic.onPosted({MSG_PROTO_IDLE, 0, 0});
  EXPECT_EQ(box.shown.size(), 1u);
}

}  // namespace
}  // namespace kestrion
