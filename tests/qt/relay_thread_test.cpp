// The panel's Relay test in the whole program, in-process, on the built-in
// SIM board: one press measures the loop's point (the emulator's plant at
// the limit cycle's frequency), shows it with the period and a suggestion,
// keeps the run, and leaves the set in force on the board, read back with
// Load regulator. Stop in the middle puts it back as well.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <cmath>
#include <functional>

#include "common/sampled_plant.h"
#include "qt/main_window.h"
#include "ui/layout.h"
#include "ui/step_panel_layout.h"

namespace kestrion {
namespace {

// The buttons a relay test disables besides its own.
constexpr int kOthers[] = {ID_SET_REGULATOR, ID_LOAD_REGULATOR, ID_GET_HT, ID_OPEN_PORT, ID_TUNE};

class RelayPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.startCommunication();
    type(ID_PORT_NAME, "SIM");
    click(ID_OPEN_PORT);
    // The board's own set, as the panel knows it before the test.
    for (int attempt = 0; attempt < 5 && text(ID_K) != "3"; ++attempt) {
      type(ID_K, "");
      click(ID_LOAD_REGULATOR);
      if (QTest::qWaitFor([&] { return text(ID_K) == "3"; }, 3000)) break;
      for (QMessageBox* box : window.notifications().openBoxes()) box->close();
    }
    ASSERT_EQ(text(ID_K), "3");
    ASSERT_TRUE(window.controls().control(ID_SET_REGULATOR)->isEnabled());
  }
  void TearDown() override { window.endCommunication(); }

  QString shown(int id) { return qobject_cast<QLabel*>(window.controls().control(id))->text(); }
  QString text(int id) { return qobject_cast<QLineEdit*>(window.controls().control(id))->text(); }
  QString caption(int id) {
    return qobject_cast<QPushButton*>(window.controls().control(id))->text();
  }
  bool enabled(int id) { return window.controls().control(id)->isEnabled(); }
  void type(int id, const char* t) {
    auto* edit = qobject_cast<QLineEdit*>(window.controls().control(id));
    edit->clear();
    QTest::keyClicks(edit, QString::fromUtf8(t));
  }
  void click(int id) { QTest::mouseClick(window.controls().control(id), Qt::LeftButton); }
  // Load regulator into a form whose K box was emptied: the board's set.
  void readBoard() {
    type(ID_K, "");
    type(ID_HYST, "");
    click(ID_LOAD_REGULATOR);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !text(ID_K).isEmpty(); }, 3000));
  }
  bool running() { return window.logic().experiment().running(); }

  MainWindow window;
};

TEST_F(RelayPanel, OnePressShowsThePointAndLeavesTheSetInForce) {
  const std::size_t runsBefore = window.logic().panel().runs().runs().size();
  click(ID_RELAY_TEST);
  ASSERT_TRUE(running());
  // While it runs, what would interfere is disabled; the button stops it.
  for (int id : kOthers) EXPECT_FALSE(enabled(id)) << id;
  EXPECT_TRUE(enabled(ID_RELAY_TEST));
  EXPECT_EQ(caption(ID_RELAY_TEST), "Stop");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !running(); }, 30000))
      << shown(ID_PANEL_STATUS).toStdString();

  // The point is the emulator's plant at the cycle's frequency, sampled at
  // the board's 1/32 s.
  const QString point = shown(ID_PANEL_METRICS);
  const QRegularExpressionMatch m =
      QRegularExpression(QString::fromUtf8("^Relay: ([0-9.]+) rad/s, gain ([0-9.]+), phase "
                                           "(-[0-9.]+)\u00b0, period ([0-9.]+) s$"))
          .match(point);
  ASSERT_TRUE(m.hasMatch()) << point.toStdString();
  const double w = m.captured(1).toDouble();
  const std::complex<double> g = test::sampledPlant(sim::PlantModel{}, w, 1.0 / 32);
  EXPECT_NEAR(m.captured(2).toDouble(), std::abs(g), 0.03 * std::abs(g));
  EXPECT_NEAR(m.captured(3).toDouble(), std::arg(g) * 180 / 3.14159265358979, 3);
  EXPECT_NEAR(m.captured(4).toDouble() * w, 2 * 3.14159265358979, 0.02);
  EXPECT_TRUE(shown(ID_PANEL_DETAIL).startsWith("Suggestion: PSD K "))
      << shown(ID_PANEL_DETAIL).toStdString();
  EXPECT_EQ(window.controls().control(ID_PANEL_STATUS)->toolTip().isEmpty()
                ? shown(ID_PANEL_STATUS)
                : window.controls().control(ID_PANEL_STATUS)->toolTip(),
            "Relay test done: Suggest puts its set in the form. The set in force is back on the "
            "board.");
  EXPECT_EQ(window.logic().panel().runs().runs().size(), runsBefore + 1);
  for (int id : kOthers) EXPECT_TRUE(enabled(id)) << id;
  EXPECT_EQ(caption(ID_RELAY_TEST), "Relay test");

  // The board holds PSD with K 3 again.
  readBoard();
  EXPECT_EQ(text(ID_K), "3");
  EXPECT_TRUE(qobject_cast<QAbstractButton*>(window.controls().control(ID_PSD))->isChecked());

  // Suggest puts the relay's set in the form, unsent.
  click(ID_SUGGEST);
  EXPECT_NE(text(ID_K), "3");
  EXPECT_TRUE(shown(ID_PANEL_STATUS).startsWith("Suggest: the relay test's set"));
}

TEST_F(RelayPanel, StopInTheMiddlePutsTheSetBack) {
  click(ID_RELAY_TEST);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return shown(ID_PANEL_STATUS).startsWith("Measurement: 3"); }, 10000))
      << shown(ID_PANEL_STATUS).toStdString();
  click(ID_RELAY_TEST);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !running(); }, 10000));
  EXPECT_EQ(shown(ID_PANEL_STATUS), "Relay test stopped. The set in force is back on the board.");
  readBoard();
  EXPECT_EQ(text(ID_K), "3");
  EXPECT_TRUE(qobject_cast<QAbstractButton*>(window.controls().control(ID_PSD))->isChecked());
}

// The step run just before: its model is the emulator's plant, so it
// agrees with the point.
TEST_F(RelayPanel, TheStepRunBeforeIsCheckedAgainstThePoint) {
  type(ID_SAMPLES, "255");
  click(ID_GET_HT);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return shown(ID_PANEL_STATUS) == "Measurement: 255 of 255 samples"; }, 30000))
      << shown(ID_PANEL_STATUS).toStdString();
  const unsigned step = window.logic().panel().runs().latest()->number;
  click(ID_RELAY_TEST);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !running(); }, 30000));
  QWidget* status = window.controls().control(ID_PANEL_STATUS);
  const QString said = status->toolTip().isEmpty() ? shown(ID_PANEL_STATUS) : status->toolTip();
  const QRegularExpressionMatch m =
      QRegularExpression(QString::fromUtf8("Step model of run ([0-9]+) at the point: gain "
                                           "([-+][0-9.]+) %, phase ([-+][0-9.]+)\u00b0, agrees\\."))
          .match(said);
  ASSERT_TRUE(m.hasMatch()) << said.toStdString();
  EXPECT_EQ(m.captured(1).toUInt(), step);
  EXPECT_LT(std::abs(m.captured(2).toDouble()), 3);
  EXPECT_LT(std::abs(m.captured(3).toDouble()), 3);
}

// Closing the window in the middle waits until the set in force is back.
TEST_F(RelayPanel, AWindowClosedDuringTheTestWaitsForTheWriteBack) {
  click(ID_RELAY_TEST);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return shown(ID_PANEL_STATUS).startsWith("Measurement: 3"); }, 10000))
      << shown(ID_PANEL_STATUS).toStdString();
  window.close();
  EXPECT_TRUE(window.isVisible()) << "closed before the write-back";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 10000));
  EXPECT_FALSE(running());
  EXPECT_EQ(shown(ID_PANEL_STATUS), "Relay test stopped. The set in force is back on the board.");
}

}  // namespace
}  // namespace kestrion
