// The Tune dialog in the whole program, in-process, on the built-in SIM
// board: opened from the panel's Tune… button, Start with a budget of 2
// fills its rows, and every ending (done, Stop, the dialog closed) leaves the
// set in force on the board, read back with Load regulator; Send leaves the
// best set there instead.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <functional>
#include <string>

#include "qt/main_window.h"
#include "tuning/tune_dialog_layout.h"
#include "ui/layout.h"
#include "ui/step_panel_layout.h"

namespace kestrion {
namespace {

class TuneDialogWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.startCommunication();
    typeIn(window.controls(), ID_PORT_NAME, "SIM");
    click(window.controls(), ID_OPEN_PORT);
    ASSERT_TRUE(readBack("3")) << "the board's default set";
    click(window.controls(), ID_TUNE);
    ASSERT_NE(window.tuneDialog(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.tuneDialog()));
  }
  void TearDown() override { window.endCommunication(); }

  QtControls& dialog() { return window.tuneDialog()->controls(); }
  static std::string text(QtControls& controls, int id) {
    char buf[512] = {};
    controls.GetWindowText(id, buf, sizeof buf);
    return buf;
  }
  std::string cell(unsigned row, unsigned column) {
    return text(dialog(), tuneCellId(row, column));
  }
  std::string status() { return text(dialog(), ID_TUNE_STATUS); }
  static void typeIn(QtControls& controls, int id, const char* typed) {
    auto* edit = qobject_cast<QLineEdit*>(controls.control(id));
    edit->clear();
    QTest::keyClicks(edit, QString::fromUtf8(typed));
  }
  static void click(QtControls& controls, int id) {
    QTest::mouseClick(controls.control(id), Qt::LeftButton);
  }
  bool enabled(QtControls& controls, int id) { return controls.control(id)->isEnabled(); }
  // Load regulator until K reads `k`: what the board holds. A request just
  // after the open may find the port closed, and is then pressed again.
  bool readBack(const std::string& k) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      typeIn(window.controls(), ID_K, "");
      click(window.controls(), ID_LOAD_REGULATOR);
      if (QTest::qWaitFor([&] { return text(window.controls(), ID_K) == k; }, 3000)) return true;
      for (QMessageBox* box : window.notifications().openBoxes()) box->close();
    }
    return false;
  }
  bool endedWith(const std::string& start, int timeoutMs) {
    return QTest::qWaitFor([&] { return status().rfind(start, 0) == 0; }, timeoutMs);
  }

  MainWindow window;
};

TEST_F(TuneDialogWindow, StartFillsTheRowsAndTheSetInForceIsBackUnlessTheBestIsSent) {
  typeIn(dialog(), ID_TUNE_BUDGET, "2");
  click(dialog(), ID_TUNE_START);
  ASSERT_TRUE(QTest::qWaitFor([&] { return cell(0, 1) == "identification"; }, 3000)) << status();
  EXPECT_EQ(cell(0, 5), "…");
  EXPECT_FALSE(enabled(window.controls(), ID_SET_REGULATOR)) << "the buttons that would interfere";
  EXPECT_FALSE(enabled(window.controls(), ID_TUNE));
  EXPECT_FALSE(enabled(dialog(), ID_TUNE_START));
  EXPECT_EQ(text(dialog(), ID_TUNE_PROGRESS).rfind("experiment 1 of 2: 255 samples, 8.0 s, ", 0),
            0u)
      << text(dialog(), ID_TUNE_PROGRESS);

  ASSERT_TRUE(endedWith("Ended: ", 40000)) << status();
  EXPECT_NE(status().find("The set in force is back on the board."), std::string::npos) << status();
  EXPECT_NE(cell(0, 5), "…");
  EXPECT_EQ(cell(1, 1).rfind("confirmation", 0), 0u) << cell(1, 1);
  EXPECT_NE(cell(1, 4), "—") << "predicted ITAE";
  EXPECT_NE(cell(1, 5), "…") << "measured ITAE";
  EXPECT_LE(std::stod(cell(1, 8)), 1.6) << "Ms";
  EXPECT_TRUE(enabled(window.controls(), ID_SET_REGULATOR));
  EXPECT_TRUE(enabled(window.controls(), ID_TUNE));
  ASSERT_TRUE(readBack("3")) << "the set in force, not the experiment's";

  // The best set: Put in form writes it unsent; Send puts it on the board.
  ASSERT_TRUE(enabled(dialog(), ID_TUNE_SEND)) << text(dialog(), ID_TUNE_BEST);
  click(dialog(), ID_TUNE_PUT_IN_FORM);
  const std::string bestK = text(window.controls(), ID_K);
  EXPECT_NE(bestK, "3");
  ASSERT_TRUE(readBack("3")) << "Put in form sends nothing";
  click(dialog(), ID_TUNE_SEND);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return text(window.controls(), ID_PANEL_STATUS).find("board took") != std::string::npos;
      },
      5000))
      << text(window.controls(), ID_PANEL_STATUS);
  EXPECT_TRUE(readBack(bestK)) << "Send leaves the best set on the board";
}

TEST_F(TuneDialogWindow, StopAndClosingTheDialogMidWayPutTheSetInForceBack) {
  click(dialog(), ID_TUNE_START);
  ASSERT_TRUE(QTest::qWaitFor([&] { return cell(0, 1) == "identification"; }, 3000)) << status();
  QTest::qWait(1000);
  click(dialog(), ID_TUNE_STOP);
  ASSERT_TRUE(endedWith("Ended: stopped.", 10000)) << status();
  EXPECT_NE(status().find("The set in force is back on the board."), std::string::npos) << status();
  EXPECT_FALSE(enabled(dialog(), ID_TUNE_SEND));
  ASSERT_TRUE(readBack("3"));

  // Closed while the confirmation runs: the confirmation's set is on the
  // board until the set in force goes back.
  click(dialog(), ID_TUNE_START);
  ASSERT_TRUE(QTest::qWaitFor([&] { return cell(1, 1) == "confirmation"; }, 20000)) << status();
  window.tuneDialog()->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.logic().experiment().running(); }, 10000));
  EXPECT_EQ(status().rfind("Ended: stopped.", 0), 0u) << status();
  EXPECT_TRUE(enabled(window.controls(), ID_TUNE));
  EXPECT_TRUE(readBack("3"));
}

}  // namespace
}  // namespace kestrion
