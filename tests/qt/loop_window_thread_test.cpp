// The Loop window on Qt: the loop views on the Qt canvas put the margin bars
// where the robustness figures say, read back from the pixels; in the whole
// program, Loop... after a measurement on SIM opens the window on the run's
// model, and the window redraws when K changes in the form.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include "common/loop_marks.h"
#include "linux/run_folder.h"
#include "model/run_library.h"
#include "qt/main_window.h"
#include "qt/qt_canvas.h"
#include "qt/window_presses.h"
#include "ui/step_panel_layout.h"

namespace kestrion {
namespace {

TEST(LoopViewsOnQt, TheMarginBarsStandWhereTheFiguresSay) {
  QImage image(kLoopPage.right, kLoopPage.bottom, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QPainterCanvas canvas(painter);
  test::expectMarginsAtTheirFigures(
      canvas, [&] { painter.end(); },
      [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return Rgb{static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                   static_cast<uint8_t>(c.blue())};
      });
}

class LoopWindowOnSim : public ::testing::Test {
 protected:
  void SetUp() override {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.startCommunication();
  }
  void TearDown() override { window.endCommunication(); }

  QLineEdit& box(int id) { return *qobject_cast<QLineEdit*>(window.controls().control(id)); }
  void press(int id) { test::press(window, id); }
  bool pressUntil(int id, const std::function<bool()>& done, int timeoutMs) {
    return test::pressUntil(window, id, done, timeoutMs);
  }
  QImage shown(QWidget& w) { return w.screen()->grabWindow(w.winId()).toImage(); }

  MainWindow window;
};

TEST_F(LoopWindowOnSim, OpensOnTheRunsModelAndRedrawsWhenKChanges) {
  box(ID_PORT_NAME).setText("SIM");
  press(ID_OPEN_PORT);
  box(ID_K).clear();
  ASSERT_TRUE(pressUntil(
      ID_LOAD_REGULATOR, [&] { return box(ID_K).text() == "3"; }, 3000));
  box(ID_SAMPLES).setText("100");
  ASSERT_TRUE(pressUntil(
      ID_GET_HT, [&] { return window.logic().panel().runs().latest() != nullptr; }, 30000));

  press(ID_LOOP);
  LoopWindow* loop = window.loopWindow();
  ASSERT_NE(loop, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(loop));
  const LoopWindowLogic& logic = loop->logic();
  ASSERT_EQ(logic.curves().size(), 1u) << logic.note();
  // The emulated board's plant, 1/((0.5 s + 1)(0.1 s + 1)).
  EXPECT_NEAR(logic.curves()[0].model.gain, 1.0, 0.05);
  EXPECT_NEAR(logic.curves()[0].model.tau1, 0.5, 0.05);
  EXPECT_EQ(logic.curves()[0].set.iK, 3.0f);
  EXPECT_NE(logic.note().find("from run 1"), std::string::npos) << logic.note();

  // The run kept in the library carries the same model.
  PosixRunFolder folder(defaultRunFolderPath());
  RunLibrary library(folder);
  const std::vector<std::string> kept = library.newest(1);
  ASSERT_EQ(kept.size(), 1u);
  RunFile file;
  ASSERT_EQ(library.load(kept[0], file), RunFileError::Ok);
  ASSERT_TRUE(file.model.has_value());
  EXPECT_DOUBLE_EQ(file.model->model.gain, logic.curves()[0].model.gain);

  QImage before;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    before = shown(*loop);
    return !before.isNull();
  }));
  QTest::keyClicks(&box(ID_K), "8");  // K reads 38
  EXPECT_EQ(logic.curves()[0].set.iK, 38.0f);
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown(*loop) != before; }, 3000))
      << "the window shows the new open loop";

  // The Nyquist view, and the plant alone while K reads nothing.
  QTest::mouseClick(&loop->nyquistButton(), Qt::LeftButton);
  EXPECT_EQ(logic.view(), LoopView::Nyquist);
  box(ID_K).setText("3x");
  EXPECT_EQ(logic.curves()[0].withoutLoop, "K is not a number");
}

}  // namespace
}  // namespace kestrion
