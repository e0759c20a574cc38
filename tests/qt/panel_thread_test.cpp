// The Step response panel in the whole program, in-process: after a
// 255-sample measurement on the built-in SIM board the panel shows the run's
// numbers (the board's default set: a 0.75 s rise, 1.3 % overshoot) in
// seconds, the status line says every sample arrived, and the run is in the
// Runs window; the cursor read-out and Save plot work on the real widget.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <functional>

#include "common/scripted_chooser.h"
#include "common/temp_dir.h"
#include "qt/main_window.h"
#include "qt/runs_cell.h"
#include "qt/window_presses.h"
#include "ui/layout.h"
#include "ui/step_panel_layout.h"

namespace kestrion {
namespace {

using test::cell;

class Panel : public ::testing::Test {
 protected:
  void SetUp() override {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.startCommunication();
  }
  void TearDown() override { window.endCommunication(); }

  QString shown(int id) { return qobject_cast<QLabel*>(window.controls().control(id))->text(); }
  void type(int id, const char* text) {
    auto* edit = qobject_cast<QLineEdit*>(window.controls().control(id));
    edit->clear();
    QTest::keyClicks(edit, QString::fromUtf8(text));
  }
  void click(int id) { test::press(window, id); }
  bool pressUntil(int id, const std::function<bool()>& done, int timeoutMs) {
    return test::pressUntil(window, id, done, timeoutMs);
  }

  MainWindow window;
};

TEST_F(Panel, AMeasurementOnSimFillsThePanelInSeconds) {
  EXPECT_EQ(shown(ID_PANEL_STATUS), "No port open");
  type(ID_PORT_NAME, "SIM");
  click(ID_OPEN_PORT);
  type(ID_K, "");
  ASSERT_TRUE(pressUntil(
      ID_LOAD_REGULATOR,
      [&] { return qobject_cast<QLineEdit*>(window.controls().control(ID_K))->text() == "3"; },
      3000));

  type(ID_SAMPLES, "255");
  ASSERT_TRUE(pressUntil(
      ID_GET_HT, [&] { return shown(ID_PANEL_STATUS) == "Measurement: 255 of 255 samples"; },
      30000))
      << shown(ID_PANEL_STATUS).toStdString();

  const QString metrics = shown(ID_PANEL_METRICS);
  EXPECT_TRUE(QRegularExpression(
                  "^Rise 0\\.7[0-9] s   Overshoot 1\\.[0-9] %   Settling [0-9]\\.[0-9]{2} s   "
                  "Error -?0\\.0[0-9] V$")
                  .match(metrics)
                  .hasMatch())
      << metrics.toStdString();
  const QString detail = shown(ID_PANEL_DETAIL);
  EXPECT_TRUE(QRegularExpression(QString::fromUtf8("^IAE [0-9]+\\.[0-9]{3} V\u00b7s   255 of 255 "
                                                   "samples$"))
                  .match(detail)
                  .hasMatch())
      << detail.toStdString();
  // Every line fits its label: nothing is cut off or shrunk to fit.
  for (int id : {ID_PANEL_METRICS, ID_PANEL_DETAIL}) {
    QLabel* label = qobject_cast<QLabel*>(window.controls().control(id));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
        << label->text().toStdString();
    EXPECT_GE(label->font().pixelSize(), 11);
  }

  // The mouse over sample 100 reads it out; leaving the plot gives the line
  // back.
  const DataPoint3& point = window.logic().graph.iEqPt[100];
  QTest::mouseMove(&window.clientArea(), QPoint(point.iX + 1, 300));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(ID_PANEL_DETAIL).startsWith("Sample 100:"); }))
      << shown(ID_PANEL_DETAIL).toStdString();
  EXPECT_TRUE(window.logic().graph.layers.cursor);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&window.clientArea(), &leave);
  EXPECT_EQ(shown(ID_PANEL_DETAIL), detail);
  EXPECT_FALSE(window.logic().graph.layers.cursor);
  // Straight from the plot onto a control the client area gets no Leave;
  // the control's Enter gives the line back all the same.
  QTest::mouseMove(&window.clientArea(), QPoint(point.iX + 2, 310));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.logic().graph.layers.cursor; }));
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(window.controls().control(ID_K), &enter);
  EXPECT_EQ(shown(ID_PANEL_DETAIL), detail);
  EXPECT_FALSE(window.logic().graph.layers.cursor);

  // Save plot: its dialog opens in the export file's folder, and the name
  // chosen there is written as PNG, the plot area's size.
  const test::TempDir folder{"panel-plot"};
  ASSERT_TRUE(folder.made());
  type(ID_FILE_NAME, (folder.string() + "/Ht.txt").c_str());
  test::ScriptedChooser dialogs;
  dialogs.answers = {folder.string() + "/step"};
  window.answerDialogsWith(&dialogs);
  click(ID_SAVE_PLOT);
  window.answerDialogsWith(nullptr);
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].folder, folder.string());
  const QString png = QString::fromStdString(folder.string() + "/step.png");
  EXPECT_EQ(shown(ID_PANEL_STATUS), "Saved the plot to " + png);
  const QImage saved(png);
  EXPECT_EQ(saved.size(), QSize(1306 - 280, 608 - 80));

  click(ID_RUNS);
  ASSERT_NE(window.runsDialog(), nullptr);
  EXPECT_TRUE(window.runsDialog()->isVisible());
  EXPECT_FALSE(window.runsDialog()->isModal());
  QTableWidget& table = window.runsDialog()->table();
  ASSERT_EQ(table.rowCount(), 1);
  EXPECT_EQ(table.item(0, 0)->text(), "1");
  EXPECT_EQ(cell(table, 0, "Type"), "PSD");
  EXPECT_EQ(cell(table, 0, "K"), "3");
  EXPECT_TRUE(cell(table, 0, "Rise").startsWith("0.7")) << cell(table, 0, "Rise").toStdString();
  EXPECT_EQ(table.item(0, 0)->checkState(), Qt::Checked);

  // Unchecking a run hides it from the overlay; removing it empties the table.
  table.item(0, 0)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(window.logic().panel().runs().runs().front().shown);
  table.selectRow(0);
  QTest::mouseClick(&window.runsDialog()->removeButton(), Qt::LeftButton);
  EXPECT_EQ(table.rowCount(), 0);
  EXPECT_TRUE(window.logic().panel().runs().runs().empty());
}

// The board's ON-OFF regulator holds the emulated plant in a limit cycle:
// the panel says so in place of a settling time and an overshoot that
// would mislead, and the Runs table leaves them unknown.
TEST_F(Panel, AnOnOffRunOnSimShowsTheOscillation) {
  type(ID_PORT_NAME, "SIM");
  click(ID_OPEN_PORT);
  type(ID_K, "");
  ASSERT_TRUE(pressUntil(
      ID_LOAD_REGULATOR,
      [&] { return qobject_cast<QLineEdit*>(window.controls().control(ID_K))->text() == "3"; },
      3000));
  click(ID_ONOFF);
  ASSERT_TRUE(pressUntil(
      ID_SET_REGULATOR,
      [&] { return shown(ID_PANEL_STATUS).startsWith("Set regulator: the board took the set"); },
      3000))
      << shown(ID_PANEL_STATUS).toStdString();

  type(ID_SAMPLES, "255");
  ASSERT_TRUE(pressUntil(
      ID_GET_HT, [&] { return shown(ID_PANEL_STATUS) == "Measurement: 255 of 255 samples"; },
      30000))
      << shown(ID_PANEL_STATUS).toStdString();
  const QString metrics = shown(ID_PANEL_METRICS);
  EXPECT_TRUE(QRegularExpression(
                  QString::fromUtf8("^Oscillating: \u00b10\\.[0-9]{2} V, period 0\\.[0-9]{2} s$"))
                  .match(metrics)
                  .hasMatch())
      << metrics.toStdString();
  QLabel* label = qobject_cast<QLabel*>(window.controls().control(ID_PANEL_METRICS));
  EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
  EXPECT_FALSE(shown(ID_PANEL_DETAIL).contains("Noise"))
      << "the cycle's swing is no noise: " << shown(ID_PANEL_DETAIL).toStdString();

  click(ID_RUNS);
  ASSERT_NE(window.runsDialog(), nullptr);
  QTableWidget& table = window.runsDialog()->table();
  ASSERT_EQ(table.rowCount(), 1);
  EXPECT_EQ(cell(table, 0, "Type"), "ON-OFF");
  EXPECT_EQ(cell(table, 0, "Overshoot"), QString::fromUtf8("\u2014")) << "overshoot";
  EXPECT_EQ(cell(table, 0, "Settling"), QString::fromUtf8("\u2014")) << "settling";
}

}  // namespace
}  // namespace kestrion
