// The panel's status line through the window logic: what each command, result
// and tick of the front end's timer makes it say.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/fake_form.h"
#include "common/scripted_chooser.h"
#include "common/temp_dir.h"
#include "common/window_doubles.h"
#include "link/notices.h"
#include "ui/layout.h"
#include "ui/step_panel_layout.h"
#include "ui/window_logic.h"

namespace kestrion {
namespace {

using test::CountingBox;
using test::DiscardingChannel;
using test::FakeForm;
using test::NoTemporaryFiles;

// Names typed without a folder are in /lab; others are taken as they are.
struct FixedPaths : PanelHost {
  std::string absolutePath(const char* name) override {
    // Either slash counts as a folder, so names with a Windows path are also returned unchanged.
    const bool bare = std::strpbrk(name, "/\\") == nullptr;
    return bare ? std::string("/lab/") + name : std::string(name);
  }
  // The wall clock stands still. The seconds the status line counts come from the times the tests
  // pass to onTick.
  int64_t wallClockMs() override { return 0; }
  std::string clockText(int64_t) override { return "12:00:00"; }
  std::string localTimeText(int64_t) override { return "2026-12-21T22:05:13+01:00"; }
  void runsChanged() override {}
  void showRuns() override {}
  void showLoop() override {}
  void plotChanged() override {}
  FileChooser& fileChooser() override { return chooser; }
  std::vector<FileType> plotTypes() override { return {{"PNG image", ".png"}}; }
  bool savePlot(const char*, std::string*) override { return false; }
  test::ScriptedChooser chooser;
  // Keeps what the host was told, in order, so a test sees a call that is missing, repeated or too
  // early.
  void ticksWanted(bool wanted) override { told.push_back(wanted); }
  std::vector<bool> told;
};

class Status : public ::testing::Test {
 protected:
  void SetUp() override { logic.panel().setHost(&paths); }

  std::string status() { return form.texts[ID_PANEL_STATUS]; }
  // Open Port with `name` in the box, and the thread's answer.
  void open(const char* name = "SIM") {
    form.texts[ID_PORT_NAME] = name;
    // The channel discards what is posted and no port thread runs here. The thread's answer,
    // MSG_PORT_OPENED, is therefore posted by hand.
    click(ID_OPEN_PORT);
    logic.onPosted(Message{MSG_PORT_OPENED, 0, 0});
  }
  void notice(uintptr_t word, const char* text) {
    // Zeroed and one byte longer than the text, so the copy ends in a null. The test does not free
    // the block: the message hands it on, as with the buffers and records below.
    auto* block = static_cast<char*>(std::calloc(std::strlen(text) + 1, 1));
    std::memcpy(block, text, std::strlen(text));
    logic.onPosted(Message{MSG_MSGBOX, word, reinterpret_cast<uintptr_t>(block)});
  }
  // Moves the panel's clock to ms. What a test does next happens at that time until the next call.
  void at(uint64_t ms) { logic.onTick(ms); }
  void click(unsigned id) { logic.OnBtnClick(id); }
  void measure(const std::string& typed) {
    form.texts[ID_SAMPLES] = typed;
    click(ID_GET_HT);
  }
  // The board's buffer with samples `ids` received.
  void samples(const std::vector<unsigned>& ids) {
    // The message carries a pointer and no length, so the buffer is made in full. Samples that are
    // not listed stay zero and so count as not received.
    auto* buffer = static_cast<MeasData*>(std::calloc(MEAS_BUFF_LEN, sizeof(MeasData)));
    for (unsigned id : ids) {
      buffer[id].iTime = static_cast<uint8_t>(id);
      buffer[id].iAdcVal = 2047;
      buffer[id].iDacVal = 2047;
      buffer[id].iReceived = true;
    }
    // Each message holds the whole buffer as it stands and not just what is new, so later calls
    // must list the earlier samples again.
    logic.onPosted(Message{MSG_MEAS_HT, reinterpret_cast<uintptr_t>(buffer), 0});
  }
  // Tells the logic that the link is idle and which command ended. The tests pass 0x10 after Load
  // regulator, 0x20 after Set regulator and 0x60 after a reset.
  void idle(unsigned completed) { logic.onPosted(Message{MSG_PROTO_IDLE, completed, 0}); }
  // The id says whether the record is the board's set (MSG_REG_GET) or the echo of the one being
  // sent (MSG_REG_SET). Apart from iTvz the record is zero.
  void settings(unsigned id, float tvz) {
    auto* record = static_cast<regSettings_float*>(std::calloc(1, sizeof(regSettings_float)));
    record->iTvz = tvz;
    logic.onPosted(Message{id, 0, reinterpret_cast<uintptr_t>(record)});
  }
  // end is left out: range(17, 40) gives 17 to 39.
  static std::vector<unsigned> range(unsigned first, unsigned end) {
    std::vector<unsigned> ids;
    for (unsigned id = first; id < end; ++id) ids.push_back(id);
    return ids;
  }

  FakeForm form;
  DiscardingChannel channel;
  CountingBox box;
  NoTemporaryFiles files{true};
  FixedPaths paths;
  // Last, because it takes the members above by reference: they must be built before it and
  // destroyed after it.
  MainWindowLogic logic{form, channel, box, files};
};

TEST_F(Status, SaysNoPortOpenAtStartAndForCommandsWithoutAPort) {
  // status() reads through [] and would create the entry, so count is used to see that nothing has
  // been written yet.
  EXPECT_EQ(form.texts.count(ID_PANEL_STATUS), 0u) << "the table's caption is the first text";
  click(ID_LOAD_REGULATOR);
  EXPECT_EQ(status(), "No port open");
  open("SIM");
  EXPECT_EQ(status(), "Open: SIM");
}

TEST_F(Status, CountsTheSecondsOfSilenceThenSaysWhatToDo) {
  // The clock starts at 10 s and not at 0, so the wait must be counted from the command. Sent at
  // 10,000, it is 3 s old at 13,000 and still 4 s at 14,999, since whole seconds are cut and not
  // rounded. At 15,000 the limit of 5 s is reached.
  at(10'000);
  open();
  click(ID_LOAD_REGULATOR);
  EXPECT_EQ(status(), "Load regulator: sent");
  at(10'900);
  EXPECT_EQ(status(), "Load regulator: sent") << "under a second is no wait worth telling";
  at(13'000);
  EXPECT_EQ(status(), "Waiting for the board: 3 s");
  at(14'999);
  EXPECT_EQ(status(), "Waiting for the board: 4 s");
  at(15'000);
  EXPECT_EQ(status(),
            "No answer from the board for 5 s: check the cable and the port; the next command "
            "resets the link.");
  at(60'000);
  EXPECT_EQ(status(),
            "No answer from the board for 5 s: check the cable and the port; the next command "
            "resets the link.")
      << "the line stays until something happens";
}

TEST_F(Status, ASettingsAnswerStopsTheWait) {
  open();
  at(0);
  click(ID_LOAD_REGULATOR);
  at(1'500);
  // The values arrive first and the end of the command after them; together they finish the wait.
  // At 9,000, 7.5 s later, no silence may be reported.
  settings(MSG_REG_GET, 0.05f);
  idle(0x10);
  at(9'000);
  EXPECT_EQ(status(), "Load regulator: the board's set is in the form");
}

TEST_F(Status, SetRegulatorEndsWithTheBoardsAcknowledgement) {
  open();
  at(0);
  form.fillSettings();
  click(ID_SET_REGULATOR);
  settings(MSG_REG_SET, 0.05f);  // the values as sent, before the write
  at(2'000);
  EXPECT_EQ(status(), "Waiting for the board: 2 s") << "the echo is not the board's answer";
  // Only now has the board answered: 0x20 names the command that ended, and the wait that began at
  // 0 is over.
  idle(0x20);
  EXPECT_EQ(status(), "Set regulator: the board took the set");
}

// Before, "abc" went out as 0 and an empty form as W 0, no type and every
// gain 0, and the panel said the board took the set.
TEST_F(Status, SetRegulatorSendsNothingWhileABoxHoldsNoNumber) {
  open();
  const struct {
    int id;
    const char* text;
    const char* said;
  } cases[] = {
      {ID_W, "", "W is empty: type a value or press Load regulator first."},
      {ID_K, "abc", "K is not a number: nothing sent."},
      {ID_K, "1.2.3", "K is not a number: nothing sent."},
      {ID_W, "5V", "W is not a number: nothing sent."},
      {ID_TD, "-", "Td is not a number: nothing sent."},
      {ID_N, "nan", "N is not a number: nothing sent."},
      {ID_AWINDUP, "1,5,2", "Dynamic antiwindup is not a number: nothing sent."},
      // The form reads 23 characters: a number beyond them is not read whole.
      {ID_TI, "                      78", "Ti is not a number: nothing sent."},
  };
  for (const auto& c : cases) {
    // Fills all the boxes again in each round, so that the one under test is the only bad one and
    // the message can be about no other.
    form.fillSettings("1");
    form.texts[c.id] = c.text;
    const int before = channel.posts;
    click(ID_SET_REGULATOR);
    // The count of posts shows that nothing left for the board, whatever the status line says.
    EXPECT_EQ(channel.posts, before) << c.text;
    EXPECT_EQ(status(), c.said) << '"' << c.text << '"';
  }
  // ON-OFF sends the hysteresis in Ti's place: then its box must hold a
  // number, and Ti's may be empty.
  form.fillSettings("1");
  form.CheckRadioButton(ID_PSD, ID_ONOFF, ID_ONOFF);
  // A box that holds only spaces counts as empty, not as a wrong number.
  form.texts[ID_HYST] = "   ";
  int before = channel.posts;
  click(ID_SET_REGULATOR);
  EXPECT_EQ(channel.posts, before);
  EXPECT_EQ(status(), "Hysteresis is empty: type a value or press Load regulator first.");
  form.texts[ID_HYST] = "0.2";
  form.texts[ID_TI] = "";
  click(ID_SET_REGULATOR);
  EXPECT_EQ(channel.posts, before + 1) << "Ti does not leave with an ON-OFF set";
  // With no text and no type chosen, several boxes are at fault at once. One message is shown, and
  // it names W.
  form.texts.clear();
  form.checked.clear();
  before = channel.posts;
  click(ID_SET_REGULATOR);
  EXPECT_EQ(channel.posts, before) << "a fresh start's empty form";
  EXPECT_EQ(status(), "W is empty: type a value or press Load regulator first.");
}

// A PSD set leaves the hysteresis at home, so its box may stay empty: the
// usual form of a user who never chose ON-OFF.
TEST_F(Status, APsdSetNeedsNoHysteresis) {
  open();
  form.fillSettings("1");
  form.CheckRadioButton(ID_PSD, ID_ONOFF, ID_PSD);
  form.texts[ID_HYST] = "";
  const int before = channel.posts;
  click(ID_SET_REGULATOR);
  // Exactly one post: the set went out in spite of the empty box.
  EXPECT_EQ(channel.posts, before + 1);
  EXPECT_EQ(status(), "Set regulator: sent");
}

TEST_F(Status, SetRegulatorSaysWhichValuesWereLimited) {
  open();
  form.fillSettings("1");
  // K and N are both over their limit, so the note must list both, each with the typed value and
  // the one sent.
  form.texts[ID_K] = "99999";
  form.texts[ID_N] = "1000";
  click(ID_SET_REGULATOR);
  EXPECT_EQ(status(), "Set regulator: sent. Sent with limits: K 99999 \u2192 63, N 1000 \u2192 63");
  // The acknowledgement replaces "sent" but keeps the note, so the user still sees that the board
  // holds other values than those typed.
  idle(0x20);
  EXPECT_EQ(status(),
            "Set regulator: the board took the set. Sent with limits: K 99999 \u2192 63, "
            "N 1000 \u2192 63");
  click(ID_LOAD_REGULATOR);
  EXPECT_EQ(status(), "Load regulator: sent") << "the note belongs to its set";
}

// The image carries Ti or the hysteresis: after an ON-OFF set, Ti reads 0,
// and a PSD set made from that form would go out with Ti 0.
TEST_F(Status, ASharedFieldThatReadsZeroIsSaid) {
  open();
  click(ID_LOAD_REGULATOR);
  // Built by hand, because settings() fills only iTvz and this set needs a type and a hysteresis.
  // iTi stays zero from calloc, as after an ON-OFF set.
  auto* onOff = static_cast<regSettings_float*>(std::calloc(1, sizeof(regSettings_float)));
  onOff->iRegul = REGUL_ONOFF;
  onOff->iK = 1;
  onOff->iHyst = 0.5f;
  logic.onPosted(Message{MSG_REG_GET, 0, reinterpret_cast<uintptr_t>(onOff)});
  idle(0x10);
  const std::string note =
      "Ti reads 0: the board's last set was ON-OFF, which carries the hysteresis in its place";
  EXPECT_EQ(status(), "Load regulator: the board's set is in the form. " + note);
  EXPECT_EQ(form.texts[ID_TI], "0");
  // Only the type is changed, so the form still holds the Ti of 0 that came with the load. The set
  // goes out, and the note is shown again after it.
  form.CheckRadioButton(ID_PSD, ID_ONOFF, ID_PSD);
  click(ID_SET_REGULATOR);
  idle(0x20);
  EXPECT_EQ(status(), "Set regulator: the board took the set. " + note);
  // Once a value is typed over the 0, the next set ends with the plain text.
  form.texts[ID_TI] = "2";
  click(ID_SET_REGULATOR);
  idle(0x20);
  EXPECT_EQ(status(), "Set regulator: the board took the set") << "a Ti typed is no note";
}

TEST_F(Status, ASilenceAfterACorruptedFrameSaysTheAnswerWasCorrupted) {
  open();
  at(0);
  click(ID_LOAD_REGULATOR);
  // The corrupted frame does not end the wait. It is remembered, and when the 5 s are over it
  // decides which of the two texts is shown.
  logic.onPosted(Message{MSG_FRAME_CORRUPTED, 0, 0});
  at(5'000);
  EXPECT_EQ(status(),
            "The board's answer was corrupted (checksum): check the cable and the port; the next "
            "command resets the link.");
  // Pressed with the clock at 5,000, so 10,000 is again 5 s of silence. No corrupted frame came
  // this time, so the plain text must return.
  click(ID_LOAD_REGULATOR);
  at(10'000);
  EXPECT_EQ(status().rfind("No answer from the board for 5 s", 0), 0u)
      << "the next command starts afresh: " << status();
}

TEST_F(Status, AMeasurementCountsItsSamplesAndNamesTheMissingOnes) {
  open();
  at(0);
  measure("40");
  EXPECT_EQ(status(), "Measurement: 0 of 40 samples");
  samples(range(0, 12));
  at(250);  // the running count shows at the panel's tick
  EXPECT_EQ(status(), "Measurement: 12 of 40 samples");
  // Everything but sample 16: 0 to 15 and 17 to 39, which makes 39 of 40. In the first batch
  // nothing was missing, since the samples after 11 could still come.
  std::vector<unsigned> got = range(0, 16);
  for (unsigned id : range(17, 40)) got.push_back(id);
  samples(got);
  at(500);
  EXPECT_EQ(status(), "Measurement: 39 of 40 samples (sample 16 missing)");
  idle(0x60);  // the end marker's reset, acknowledged
  EXPECT_EQ(status(), "Measurement: 39 of 40 samples (sample 16 missing)");
}

TEST_F(Status, AtTheEndEverySampleNotReceivedIsMissing) {
  open();
  at(0);
  measure("10");
  // While the measurement runs, only gaps below the highest sample received count as missing: 3
  // and 4, under 6. When it ends, 7, 8 and 9 can no longer come, which makes five.
  samples({0, 1, 2, 5, 6});
  at(250);  // the running count shows at the panel's tick
  EXPECT_EQ(status(), "Measurement: 5 of 10 samples (samples 3 and 4 missing)");
  idle(0x60);
  EXPECT_EQ(status(), "Measurement: 5 of 10 samples (5 missing, the first is sample 3)");
}

TEST_F(Status, AllSamplesInCompleteTheMeasurementWithoutItsEndMarker) {
  open();
  at(0);
  measure("3");
  samples({0, 1, 2});
  // Far past the limit for silence, but with 3 of 3 samples in there is nothing left to wait for.
  at(30'000);
  EXPECT_EQ(status(), "Measurement: 3 of 3 samples");
}

TEST_F(Status, AStreamThatStopsSaysWhatArrivedAndForHowLongNothingCame) {
  open();
  settings(MSG_REG_GET, 0.5f);  // a sample every half second may be silent
  at(0);
  measure("20");
  at(400);
  // Arrives at 400, and the silence counts from there. At 5,800 it has lasted 5.4 s and the panel
  // still waits; at 6,000 it has lasted 5.6 s and the panel gives up. With a sample period of 0.5
  // s the limit is thus longer than the 5 s of a plain command.
  samples(range(0, 8));
  at(5'800);
  EXPECT_EQ(status(), "Waiting for the board: 5 s");
  at(6'000);
  EXPECT_EQ(
      status(),
      "Measurement: 8 of 20 samples (12 missing, the first is sample 8); nothing more for 5 s");
}

TEST_F(Status, TheSamplesBoxOutsideOneTo256IsTold) {
  open();
  measure("0");
  EXPECT_EQ(status(), "Samples: give 1 to 256");
  measure("abc");
  EXPECT_EQ(status(), "Samples: give 1 to 256");
  measure("256");
  EXPECT_EQ(status(), "Measurement: 0 of 256 samples");
  // The count goes out in 8 bits: 999 - 3 * 256 = 231. The panel counts towards 231, what the
  // board was asked for, and says so. 512 leaves 0, which stands for 256 samples, so 256 itself
  // needs no note.
  measure("999");
  EXPECT_EQ(status(), "Measurement: 0 of 231 samples; 999 sent as 231 (the board takes 8 bits)");
  samples(range(0, 2));
  at(250);
  EXPECT_EQ(status(), "Measurement: 2 of 231 samples; 999 sent as 231 (the board takes 8 bits)");
  measure("512");
  EXPECT_EQ(status(), "Measurement: 0 of 256 samples; 512 sent as 0 (the board takes 8 bits)");
}

TEST_F(Status, AnExportSaysHowManySamplesWentWhereOrWhyNot) {
  test::TempDir dir("status-export");
  ASSERT_TRUE(dir.made());
  // range leaves out its end, so these are samples 0 to 254, 255 in all.
  samples(range(0, 255));
  form.texts[ID_FILE_NAME] = dir.string() + "/Ht.txt";
  click(ID_EXPORT);
  EXPECT_EQ(status(), "Exported 255 samples to " + dir.string() + "/Ht.txt");

  form.texts[ID_FILE_NAME] = dir.string() + "/no-such-folder/Ht.txt";
  click(ID_EXPORT);
  EXPECT_EQ(status(),
            "Export to " + dir.string() + "/no-such-folder/Ht.txt failed: no such folder");
  // One box for the two exports: the failed one showed it, the successful one did not.
  EXPECT_EQ(box.shown, 1) << "the notice box stays as it was";

  form.texts[ID_FILE_NAME] = "Ht.txt";
  EXPECT_EQ(logic.panel().pathOf("Ht.txt"), "/lab/Ht.txt") << "named as the front end resolves it";
}

// The temporary is a file of a private folder (which the export removes on
// failure), but its stream writes to a full device.
struct FullDiskFiles : ExportFiles {
  explicit FullDiskFiles(std::string folder) : temporary(std::move(folder) + "/temporary") {}
  // The name and the stream are two different things here. The file is made and closed so that it
  // exists under the name handed back, while the stream returned writes to /dev/full.
  std::FILE* createTemporaryBeside(const char*, char* tmpName, std::size_t size) override {
    if (std::FILE* made = std::fopen(temporary.c_str(), "wb")) std::fclose(made);
    std::snprintf(tmpName, size, "%s", temporary.c_str());
    return std::fopen("/dev/full", "wb");
  }
  bool isWrittenInPlace(const char*) override { return false; }
  // Writes to /dev/full may sit in the stream's buffer and seem to succeed. The flush is where the
  // device's refusal is sure to show, so its result must be passed on.
  bool commit(std::FILE* file) override { return std::fflush(file) == 0; }
  bool replace(const char*, const char*) override { return true; }
  PathKind kindOf(const char*) override { return PathKind::Unknown; }
  std::string temporary;
};

TEST(StatusExport, AFullDiskIsNamedAsTheReason) {
  // The device is opened for reading only to see whether it exists; on a system without it the
  // test is skipped, not failed.
  if (std::FILE* probe = std::fopen("/dev/full", "rb"))
    std::fclose(probe);
  else
    GTEST_SKIP() << "no /dev/full here";
  test::TempDir dir("status-full");
  ASSERT_TRUE(dir.made());
  FakeForm form;
  DiscardingChannel channel;
  CountingBox box;
  FullDiskFiles files(dir.string());
  // Built here and not taken from the fixture, which has its own ExportFiles. No host is set, so
  // the file name below is given with its folder.
  MainWindowLogic logic{form, channel, box, files};
  auto* buffer = static_cast<MeasData*>(std::calloc(MEAS_BUFF_LEN, sizeof(MeasData)));
  // One received sample gives the export something to write.
  buffer[0].iReceived = true;
  logic.onPosted(Message{MSG_MEAS_HT, reinterpret_cast<uintptr_t>(buffer), 0});
  form.texts[ID_FILE_NAME] = dir.string() + "/Ht.txt";
  logic.OnBtnClick(ID_EXPORT);
  EXPECT_EQ(form.texts[ID_PANEL_STATUS],
            "Export to " + dir.string() + "/Ht.txt failed: the disk is full");
  EXPECT_EQ(box.shown, 1);
  // The stream opens only if the file is there, so a failed open means that the export removed it.
  EXPECT_FALSE(std::ifstream(files.temporary).good()) << "the temporary is gone";
}

TEST_F(Status, AFailedOpenNamesThePortAndTheDriversReason) {
  struct Case {
    const char* name;
    OpenError why;
    const char* line;
  };
  const Case cases[] = {
      {"USB7", OpenError::NoSuchDevice, "USB7: no such device"},
      {"S0", OpenError::PermissionDenied,
       "S0: permission denied: add yourself to the group dialout"},
      {"BRD0", OpenError::HeldByOther, "BRD0: held by another program"},
      {"BRD1", OpenError::NotSerial, "BRD1: not a serial device"},
      {"BRD2", OpenError::StaleBoard, "BRD2: no emulated board behind it (stale name removed)"},
      {"COM9", OpenError::Other, "COM9: could not be opened"},
  };
  for (const Case& c : cases) {
    form.texts[ID_PORT_NAME] = c.name;
    click(ID_OPEN_PORT);
    // The notice's text is the same in each case. The reason travels in the message's word, and
    // the name is the one that was in the box when Open Port was pressed.
    notice(openFailedWord(c.why), "Failed to open COM port.\n");
    EXPECT_EQ(status(), c.line);
  }
  EXPECT_EQ(box.shown, static_cast<int>(std::size(cases))) << "every notice box still shows";
}

// The front end's timer is wanted from the open to the loss of a port, and
// an answer awaited keeps it until the wait ends; a failed open wants none.
TEST_F(Status, TicksAreWantedWhileAPortIsOpenOrAnAnswerDue) {
  EXPECT_FALSE(logic.wantsTicks()) << "no port at start";
  form.texts[ID_PORT_NAME] = "BRD0";
  click(ID_OPEN_PORT);
  notice(openFailedWord(OpenError::HeldByOther), "Failed to open COM port.\n");
  // Empty, not {false}: ticks were not wanted before, so a failed open has no change to tell.
  EXPECT_TRUE(paths.told.empty());
  open("BRD0");
  EXPECT_EQ(paths.told, std::vector<bool>{true});
  at(1000);
  click(ID_LOAD_REGULATOR);
  // The command left at 1,000, so this is 3.2 s of waiting, shown as 3.
  at(4200);
  EXPECT_EQ(status(), "Waiting for the board: 3 s") << "a waiting time goes on";
  notice(static_cast<uintptr_t>(Notice::PortLost), "COM port connection lost.\n");
  EXPECT_EQ(paths.told, (std::vector<bool>{true, false}));
  EXPECT_FALSE(logic.wantsTicks());
  at(9000);
  // The answer can no longer come, so the wait ends with the port. Without that, this tick, 8 s
  // after the command, would replace the reason with a text about silence.
  EXPECT_EQ(status(), "BRD0: connection lost; No port open") << "nothing to go stale";
  open("BRD0");
  EXPECT_EQ(paths.told, (std::vector<bool>{true, false, true}));
}

TEST_F(Status, ALostPortAndARequestOnAClosedPortSayNoPortIsOpen) {
  open("BRD0");
  EXPECT_EQ(status(), "Open: BRD0");
  notice(static_cast<uintptr_t>(Notice::PortLost), "COM port connection lost.\n");
  EXPECT_EQ(status(), "BRD0: connection lost; No port open");
  // The later notice about a closed port takes the place of the lost port's name and leaves the
  // plain text.
  notice(static_cast<uintptr_t>(Notice::PortClosed), "COM port is closed.\n");
  EXPECT_EQ(status(), "No port open");
}

TEST_F(Status, APortLostMidMeasurementKeepsWhatArrivedAsARun) {
  open("BRD0");
  at(0);
  measure("40");
  samples(range(0, 30));
  // The loss ends the measurement, so samples 30 to 39 become missing. The line keeps the count
  // and puts the loss after it.
  notice(static_cast<uintptr_t>(Notice::PortLost), "COM port connection lost.\n");
  EXPECT_EQ(
      status(),
      "Measurement: 30 of 40 samples (10 missing, the first is sample 30); BRD0: connection lost; "
      "No port open");
  // ASSERT, because front() on an empty list is undefined. The run must hold the 30 samples
  // received, not the 40 asked for.
  ASSERT_EQ(logic.panel().runs().runs().size(), 1u);
  EXPECT_EQ(logic.panel().runs().runs().front().samples.size(), 30u);
}

TEST_F(Status, ARequestTheBusyLinkDroppedAsksForAnotherPress) {
  open();
  measure("50");
  // Without numbers in the boxes the set would be turned down by the form's own check and would
  // not reach the link.
  form.fillSettings();
  click(ID_SET_REGULATOR);
  // The word names the command that was dropped, from which the status line takes "Set regulator".
  logic.onPosted(Message{MSG_REQUEST_DROPPED, MSG_REG_SET, 0});
  EXPECT_EQ(status(),
            "Set regulator dropped: the board was busy, the link was reset; press it again");
  idle(0x60);
  EXPECT_EQ(status(), "Open: SIM") << "the reset's acknowledgement: ready again";
}

TEST(StatusLineAlone, ChangedOnlyUntilTaken) {
  StatusLine line;
  // A new line already counts as changed, so its first text gets shown. take() hands the text over
  // and clears the mark, and the next event sets it again.
  EXPECT_TRUE(line.changed());
  EXPECT_EQ(line.take(), "No port open");
  EXPECT_FALSE(line.changed());
  line.samplesRefused();
  EXPECT_TRUE(line.changed());
}

}  // namespace
}  // namespace kestrion
