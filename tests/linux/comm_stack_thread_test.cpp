// The communication thread on its own std::thread, driving the tty driver
// against the emulated board on a pseudo-terminal in this process, and the
// built-in SIM port.
#include <gtest/gtest.h>

#include <cmath>

#include "board_thread.h"
#include "stack_fixture.h"

namespace kestrion {
namespace {

using namespace test;

// The board is started before the communication stack and stopped after it, so its alias is there
// when a test opens a port. No port is opened here: each test does that itself, which lets one
// test check requests made before any open.
class OnPtyBoard : public StackTest {
 protected:
  void SetUp() override {
    StackTest::SetUp();
    startBoard();
    startStack();
  }
  void TearDown() override {
    StackTest::TearDown();
    stopBoard();
  }

  // An ASSERT that fails here leaves only this helper, not the test that called it. The board must
  // get BRD0, so a restart within a test also shows that the stopped board gave its name back.
  void startBoard(const sim::BoardOptions& faults = {}) {
    ASSERT_TRUE(board.start(aliasFolder, faults));
    ASSERT_EQ(board->alias(), "BRD0");
  }
  void stopBoard() { board.stop(); }
  void openBoard() {
    ASSERT_TRUE(openAndRead("BRD0"));
    ASSERT_TRUE(ui.notices.empty()) << ui.notices.front();
  }

  BoardThread board;
};

TEST_F(OnPtyBoard, LoadRegulatorReadsTheSetInForceOnTheBoard) {
  openBoard();
  const regSettings_float onBoard = board->settings();
  EXPECT_EQ(ui.settings.iRegul, onBoard.iRegul);
  EXPECT_FLOAT_EQ(ui.settings.iW, onBoard.iW);
  EXPECT_FLOAT_EQ(ui.settings.iK, onBoard.iK);
  EXPECT_FLOAT_EQ(ui.settings.iTvz, onBoard.iTvz);
  EXPECT_TRUE(contains(board->received(), kGetSettingsFrame));
}

TEST_F(OnPtyBoard, SetRegulatorPutsTheExampleFramesOnTheWire) {
  openBoard();
  // Opening has already put frames on the wire, so only the bytes after this count are searched
  // below.
  const size_t before = board->received().size();
  postSettings(examplePsdSet());
  ASSERT_TRUE(ui.await(MSG_REG_SET));
  EXPECT_FLOAT_EQ(ui.settings.iTvz, 26.0f / 256);
  // The board's bytes and settings are looked at only after this wait, since the second packet may
  // still be on its way when MSG_REG_SET arrives.
  ASSERT_TRUE(ui.await(MSG_PROTO_IDLE));  // both packets acknowledged
  const Bytes all = board->received();
  const Bytes wire(all.begin() + static_cast<long>(before), all.end());
  EXPECT_TRUE(contains(wire, kExampleFirstFrame));
  // The second half of the image: 02 02 80 04 00 00 02.
  EXPECT_TRUE(
      contains(wire, {0xAA, 0xAA, 0xAA, 0x01, 0x27, 0x02, 0x02, 0x80, 0x04, 0x00, 0x00, 0x02}));
  // Asks the board itself, as ui.settings shows only what the host side holds.
  const regSettings_float onBoard = board->settings();
  EXPECT_EQ(onBoard.iRegul, REGUL_PSD);
  EXPECT_FLOAT_EQ(onBoard.iK, 1.5f);
  EXPECT_FLOAT_EQ(onBoard.iN, 10.0f);
  EXPECT_TRUE(ui.notices.empty());
}

TEST_F(OnPtyBoard, AMeasurementStreamsEverySampleAndEndsIdle) {
  openBoard();
  post(MSG_MEAS_HT, 20);
  ASSERT_TRUE(ui.await(MSG_MEAS_HT));
  ASSERT_TRUE(ui.await(MSG_PROTO_IDLE, milliseconds(20000)));
  EXPECT_EQ(receivedCount(ui.samples), 20);
  // The board asks for 20 samples: 0x31, payload 0x14.
  EXPECT_TRUE(contains(board->received(), {0xAA, 0xAA, 0xAA, 0x00, 0x31, 0x14}));
}

TEST_F(OnPtyBoard, ASilentBoardLeavesRequestsUnansweredAndTheThreadServing) {
  openBoard();
  // Set only after the open, which needs the board's answer to succeed.
  board->setFault({sim::Fault::Silent});
  const size_t before = board->received().size();
  post(MSG_REG_GET);
  EXPECT_FALSE(ui.await(MSG_REG_GET, milliseconds(1500)));
  const Bytes wire = board->received();
  // The read at opening sent this same frame, so a search from the start would succeed even if the
  // new request never went out.
  EXPECT_TRUE(contains(Bytes(wire.begin() + before, wire.end()), kGetSettingsFrame));
  EXPECT_TRUE(ui.notices.empty());
  // The board speaks again: the next request goes through.
  board->setFault({});
  post(MSG_REG_GET);
  EXPECT_TRUE(ui.await(MSG_REG_GET));
}

TEST_F(OnPtyBoard, ALostPtyIsReportedAndTheBoardCanBeOpenedAgain) {
  openBoard();
  stopBoard();
  ASSERT_TRUE(ui.await(MSG_MSGBOX));
  EXPECT_EQ(ui.notices, std::vector<std::string>{"COM port connection lost.\n"});
  // With the port closed again, requests draw the closed-port notice.
  post(MSG_REG_GET);
  ASSERT_TRUE(ui.await(MSG_MSGBOX));
  EXPECT_EQ(ui.notices.back(), "COM port is closed.\n");

  startBoard();
  // openBoard() demands an empty list, and the two notices above are still in it.
  ui.notices.clear();
  openBoard();
}

TEST_F(OnPtyBoard, AnotherNameSwitchesToThatBoardAndBackToTheFirst) {
  // Being local, this board ends with the test body, before TearDown; the host is back on BRD0 by
  // then.
  BoardThread second;
  ASSERT_TRUE(second.start(aliasFolder));
  ASSERT_EQ(second->alias(), "BRD1");
  openBoard();
  ASSERT_TRUE(openAndRead("BRD1"));
  EXPECT_TRUE(contains(second->received(), kGetSettingsFrame));
  ASSERT_TRUE(openAndRead("SIM"));
  // Counted while the host is on SIM, so that any growth comes from opening BRD0 again.
  const size_t before = board->received().size();
  ASSERT_TRUE(openAndRead("BRD0"));
  EXPECT_GT(board->received().size(), before);
  EXPECT_TRUE(ui.notices.empty()) << ui.notices.front();
}

TEST_F(OnPtyBoard, RequestsBeforeOpenAndUnknownNamesDrawTheirNotices) {
  post(MSG_REG_GET);
  openPort("USB99");
  openPort("../x");
  // One wait for each of the three requests, so the list is complete before it is compared, in the
  // order posted.
  ASSERT_TRUE(ui.await(MSG_MSGBOX));
  ASSERT_TRUE(ui.await(MSG_MSGBOX));
  ASSERT_TRUE(ui.await(MSG_MSGBOX));
  EXPECT_EQ(ui.notices,
            (std::vector<std::string>{"COM port is closed.\n", "Failed to open COM port.\n",
                                      "Failed to open COM port.\n"}));
  ui.notices.clear();
  openBoard();
}

class OnSim : public StackTest {
 protected:
  void SetUp() override {
    StackTest::SetUp();
    startStack();
  }
};

TEST_F(OnSim, TheSimPortReadsSetsAndMeasures) {
  ASSERT_TRUE(openAndRead("sim"));
  EXPECT_NE(ui.settings.iRegul, REGUL_NONE);
  postSettings(examplePsdSet());
  ASSERT_TRUE(ui.await(MSG_REG_SET));
  ASSERT_TRUE(ui.await(MSG_PROTO_IDLE));
  // There is no board object to ask here, so the new set is checked by reading it back through the
  // port. The 26/256 is 0.1015625, a whole number of 256ths.
  post(MSG_REG_GET);
  ASSERT_TRUE(ui.await(MSG_REG_GET));
  EXPECT_FLOAT_EQ(ui.settings.iK, 1.5f);
  EXPECT_FLOAT_EQ(ui.settings.iTvz, 26.0f / 256);
  post(MSG_MEAS_HT, 8);
  ASSERT_TRUE(ui.await(MSG_MEAS_HT));
  ASSERT_TRUE(ui.await(MSG_PROTO_IDLE, milliseconds(20000)));
  EXPECT_EQ(receivedCount(ui.samples), 8);
  EXPECT_TRUE(ui.notices.empty());
}

}  // namespace
}  // namespace kestrion
