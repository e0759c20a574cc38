// After "COM port connection lost." the window offers to open the port again
// once the same device is back: a board's name when it is served again, a
// USB adapter by its stable path under /dev/serial/by-id (a fake folder
// here), and nothing before that path is back. Yes opens it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "common/runtime_dir.h"
#include "common/temp_dir.h"
#include "linux/board_thread.h"
#include "qt/main_window.h"
#include "ui/layout.h"

namespace kestrion {
namespace {

namespace fs = std::filesystem;

class PortReturn : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime.made());
    ASSERT_TRUE(byId.made());
    window.portReturnWatch().setByIdFolder(byId.string());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QObject::connect(&window, &MainWindow::messageHandled, [this](unsigned id) {
      if (id == MSG_PORT_OPENED) ++opens;
    });
    window.startCommunication();
    ASSERT_TRUE(board.start(runtime.aliasFolder()));
    ASSERT_EQ(board->alias(), "BRD0");
  }
  void TearDown() override { window.endCommunication(); }

  bool openBoard() {
    const int before = opens;
    qobject_cast<QLineEdit*>(window.controls().control(ID_PORT_NAME))->setText("BRD0");
    QTest::mouseClick(window.controls().control(ID_OPEN_PORT), Qt::LeftButton);
    return QTest::qWaitFor([&] { return opens > before; }, 5000);
  }
  bool awaitLost() {
    return QTest::qWaitFor(
        [&] {
          for (QMessageBox* box : window.notifications().openBoxes())
            if (box->text() == "COM port connection lost.\n") return true;
          return false;
        },
        5000);
  }
  bool awaitOffer(int ms) {
    return QTest::qWaitFor([&] { return window.reopenOffer() != nullptr; }, ms);
  }
  void acceptOffer() {
    ASSERT_TRUE(window.reopenOffer()->text().contains("BRD0"));
    const int before = opens;
    QTest::mouseClick(window.reopenOffer()->button(QMessageBox::Yes), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return opens > before; }, 5000)) << "opened again";
  }

  test::RuntimeDir runtime{"return"};  // before the window and the board
  test::TempDir byId{"by-id"};
  MainWindow window;
  test::BoardThread board;
  int opens = 0;
};

TEST_F(PortReturn, ABoardServedAgainUnderItsNameIsOfferedAndReopened) {
  ASSERT_TRUE(openBoard());
  board.stop();
  ASSERT_TRUE(awaitLost());
  EXPECT_FALSE(awaitOffer(1500)) << "nothing is back yet";
  ASSERT_TRUE(board.start(runtime.aliasFolder()));
  ASSERT_TRUE(awaitOffer(5000));
  acceptOffer();
  EXPECT_FALSE(window.portReturnWatch().watching());
}

TEST_F(PortReturn, AStablePathIsWatchedBeforeTheNameItWasOpenedBy) {
  const fs::path stable = byId.path() / "usb-Kestrion_Board_0001-if00";
  fs::create_symlink(board->devicePath(), stable);
  ASSERT_TRUE(openBoard());
  board.stop();
  fs::remove(stable);  // unplugged
  ASSERT_TRUE(awaitLost());
  ASSERT_TRUE(board.start(runtime.aliasFolder()));
  EXPECT_FALSE(awaitOffer(2500)) << "BRD0 is back, but not the device it was";
  fs::create_symlink(board->devicePath(), stable);  // plugged in again
  ASSERT_TRUE(awaitOffer(5000));
  acceptOffer();
}

}  // namespace
}  // namespace kestrion
