// The whole program in-process: the main window and its communication thread,
// driven by typing into the boxes and clicking the buttons, against the
// built-in SIM board and against the emulated board on a pseudo-terminal. The
// process runs in a decimal-comma locale throughout, as Qt may leave it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/comma_locale.h"
#include "common/temp_dir.h"
#include "linux/board_thread.h"
#include "linux/port_names.h"
#include "qt/main_window.h"
#include "ui/layout.h"

namespace kestrion {
namespace {

using namespace std::chrono_literals;

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QObject::connect(&window, &MainWindow::messageHandled, [this](unsigned id) {
      if (id == MSG_PROTO_IDLE) ++idles;
    });
    window.startCommunication();
  }
  void TearDown() override { window.endCommunication(); }

  QLineEdit* edit(int id) { return qobject_cast<QLineEdit*>(window.controls().control(id)); }
  QString text(int id) { return edit(id)->text(); }
  void type(int id, const char* text) {
    edit(id)->clear();
    QTest::keyClicks(edit(id), QString::fromUtf8(text));
  }
  void click(int id) { QTest::mouseClick(window.controls().control(id), Qt::LeftButton); }
  std::vector<QString> notices() {
    std::vector<QString> texts;
    for (QMessageBox* box : window.notifications().openBoxes()) texts.push_back(box->text());
    return texts;
  }
  bool awaitNotice(const QString& text) {
    return QTest::qWaitFor(
        [&] {
          const std::vector<QString> open = notices();
          return std::find(open.begin(), open.end(), text) != open.end();
        },
        10000);
  }

  // Clicks `id` and waits until the protocol is idle again; true once `done`
  // holds then. Just after the port opened a request can meet the protocol
  // busy (answered by a reset, and lost) or still be taken as one for a closed
  // port (answered by a notice); the user closes the notice and clicks again.
  bool exchange(int id, const std::function<bool()>& done, int timeoutMs = 10000) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      const int before = idles;
      click(id);
      if (!QTest::qWaitFor([&] { return idles > before || !notices().empty(); }, timeoutMs))
        return false;
      for (QMessageBox* box : window.notifications().openBoxes()) {
        if (box->text() != "COM port is closed.\n") return false;
        box->close();
      }
      if (idles > before && done()) return true;
    }
    return false;
  }

  void openPort(const char* name) {
    type(ID_PORT_NAME, name);
    click(ID_OPEN_PORT);
  }

  test::CommaLocale comma;
  MainWindow window;
  int idles = 0;
};

class Board : public Session, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    if (std::string(GetParam()) == "pty") {
      ASSERT_TRUE(prepareAliasFolder(defaultAliasFolder()));
      ASSERT_TRUE(board_.start(defaultAliasFolder()));
      portName_ = board_->alias();
    }
    Session::SetUp();
  }
  void TearDown() override {
    Session::TearDown();
    board_.stop();
  }

  std::string portName_ = "SIM";
  test::BoardThread board_;
};

// Screenshots go to the build's artifacts, or where KESTRION_ARTIFACT_DIR
// says (a run as another user, who may not write into the build).
void savePng(const QImage& image, const QString& name) {
  const char* elsewhere = std::getenv("KESTRION_ARTIFACT_DIR");
  const QString folder = elsewhere != nullptr ? QString::fromLocal8Bit(elsewhere)
                                              : QStringLiteral(KESTRION_ARTIFACT_DIR);
  QDir().mkpath(folder);
  EXPECT_TRUE(image.save(folder + "/" + name)) << (folder + "/" + name).toStdString();
}

TEST_P(Board, SetLoadMeasureAndExportFromTheForm) {
  openPort(portName_.c_str());

  // Set: a point and commas as decimal marks, whatever the locale.
  type(ID_W, "2");
  type(ID_TVZ, "0.02");
  type(ID_K, "2,3");
  type(ID_TI, "1");
  type(ID_TD, "0");
  type(ID_N, "10");
  type(ID_BETA, "1");
  type(ID_AWINDUP, "0");
  type(ID_HYST, "0,1");
  click(ID_PSD);
  qobject_cast<QComboBox*>(window.controls().control(ID_FILTER))->setCurrentIndex(1);
  // The form then shows the values as sent: K 2.3 -> 147 / 64, Tvz 0.02 ->
  // 6 / 256, hysteresis 0.1 -> 26 / 256.
  ASSERT_TRUE(exchange(ID_SET_REGULATOR, [&] { return text(ID_K) == "2.29688"; }))
      << text(ID_K).toStdString();
  EXPECT_EQ(text(ID_TVZ), "0.0234375");
  EXPECT_EQ(text(ID_HYST), "0.101562");
  EXPECT_EQ(text(ID_W), "2");
  EXPECT_EQ(window.controls().IsDlgButtonChecked(ID_PSD), 1);
  EXPECT_EQ(window.controls().GetComboSelection(ID_FILTER), 1);
  if (board_) {
    EXPECT_FLOAT_EQ(board_->settings().iK, 147.0f / 64);
  }

  // Load: the board's set comes back into emptied boxes.
  for (int id : {ID_W, ID_TVZ, ID_K, ID_HYST}) edit(id)->clear();
  window.controls().CheckRadioButton(ID_PSD, ID_ONOFF, 0);
  ASSERT_TRUE(exchange(ID_LOAD_REGULATOR, [&] { return text(ID_K) == "2.29688"; }));
  EXPECT_EQ(text(ID_TVZ), "0.0234375");
  EXPECT_EQ(text(ID_W), "2");
  EXPECT_EQ(window.controls().IsDlgButtonChecked(ID_PSD), 1);

  // Measure 100 samples; the plot grows while they stream in.
  type(ID_SAMPLES, "100");
  std::vector<int> growth;  // the plot's points after each sample buffer
  QObject::connect(&window, &MainWindow::messageHandled, [&](unsigned id) {
    if (id == MSG_MEAS_HT) growth.push_back(window.logic().graph.points);
  });
  int paints = 0;
  struct PaintCounter : QObject {
    int* count;
    explicit PaintCounter(int* c) : count(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++*count;
      return false;
    }
  } paintCounter(&paints);
  window.clientArea().installEventFilter(&paintCounter);
  ASSERT_TRUE(exchange(
      ID_GET_HT, [&] { return window.logic().graph.points == 100; }, 30000))
      << window.logic().graph.points;
  ASSERT_GE(growth.size(), 5u);
  EXPECT_TRUE(std::is_sorted(growth.begin(), growth.end()));
  EXPECT_LT(growth.front(), 50) << "the point array grows during the stream";
  EXPECT_EQ(growth.back(), 100);
  EXPECT_GE(paints, 5) << "and the window repaints with it";
  EXPECT_TRUE(notices().empty()) << notices().front().toStdString();

  // The final paint holds the traces where the points say.
  const QImage shot = window.clientArea().grab().toImage();
  savePng(shot, QString("measurement-%1.png").arg(GetParam()));
  EXPECT_EQ(shot.pixelColor(280, 80), QColor(0, 0, 0)) << "background frame";
  EXPECT_EQ(shot.pixelColor(290, 200), QColor(25, 55, 200)) << "vertical axis";
  const DataPoint3* p = window.logic().graph.iEqPt;
  int setpointChecked = 0, adcChecked = 0;
  for (int i = 0; i + 1 < 100; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shot.pixelColor(p[i].iX, p[i].iDAC), QColor(0, 0, 0)) << "DAC, drawn last";
    const int x = p[i].iX + 1;  // inside the step, off every vertical line
    if (p[i].iADC != p[i].iDAC) {
      EXPECT_EQ(shot.pixelColor(x, p[i].iADC), QColor(25, 255, 5)) << "ADC";
      ++adcChecked;
    }
    if (p[i].iW != p[i].iDAC && p[i].iW != p[i].iADC) {
      EXPECT_EQ(shot.pixelColor(x, p[i].iW), QColor(255, 25, 5)) << "setpoint";
      ++setpointChecked;
    }
  }
  EXPECT_GT(adcChecked, 10);
  EXPECT_GT(setpointChecked, 10);
  EXPECT_EQ(p[99].iX, 1280) << "100 consecutive samples end at x 1280";

  // Export: to the file name as typed, one line a sample, points as decimal
  // marks.
  const test::TempDir folder{"export"};
  ASSERT_TRUE(folder.made());
  const std::string file = folder.string() + "/trace,1.txt";
  type(ID_FILE_NAME, file.c_str());
  click(ID_EXPORT);
  std::ifstream in(file);  // the name as typed, comma included
  ASSERT_TRUE(in.good());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 102u);
  EXPECT_EQ(lines[0], "#\tExported regulator runtime data\r");
  EXPECT_EQ(lines[2].rfind("0.000000\t2.000000\t", 0), 0u) << lines[2];
  EXPECT_EQ(lines[101].rfind("99.000000\t", 0), 0u) << lines[101];
  EXPECT_TRUE(notices().empty());
}

INSTANTIATE_TEST_SUITE_P(Ports, Board, ::testing::Values("SIM", "pty"));

TEST_F(Session, RequestOnAClosedPortTellsTheUser) {
  click(ID_LOAD_REGULATOR);
  ASSERT_TRUE(awaitNotice("COM port is closed.\n"));
  for (const SettingsField& f : kSettingsFields)
    if (f.kind == FieldKind::Number) type(f.controlId, "1");
  click(ID_SET_REGULATOR);
  ASSERT_TRUE(QTest::qWaitFor([&] { return notices().size() == 2; }, 10000));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(Session, FailedOpenTellsTheUserAndTheFormStaysUsable) {
  openPort("ttyQ9");  // no such device
  ASSERT_TRUE(awaitNotice("Failed to open COM port.\n"));
  window.notifications().openBoxes().front()->close();
  // The port is still closed; SIM opens it from the same window.
  openPort("SIM");
  type(ID_K, "1");
  ASSERT_TRUE(exchange(ID_LOAD_REGULATOR, [&] { return text(ID_K) != "1"; }));
}

}  // namespace
}  // namespace kestrion
