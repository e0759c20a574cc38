// A group box copied from its image looks exactly as the style draws it, and
// its image follows the title, the font and the size.
#include "qt/cached_group_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace kestrion {
namespace {

class Cached : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(320, 160);
    box.setGeometry(10, 10, 260, 110);
    label.setGeometry(20, 40, 200, 20);  // a transparent label over the box, as in the panel
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // The window's pixels after a whole repaint, with the image or without it.
  // After a change the first paint is the style's and makes the image: the
  // second one copies it.
  QImage shown(bool fromImage) {
    plain = fromImage;
    window.repaint();
    QApplication::processEvents();
    window.repaint();
    return window.screen()->grabWindow(window.winId()).toImage();
  }

  bool plain = true;
  QWidget window;
  CachedGroupBox box{"Step response", &window, [this] { return plain; }};
  QLabel label{"Measurement: 40 of 255 samples", &window};
};

TEST_F(Cached, CopiedFromItsImageTheBoxLooksAsTheStyleDrawsIt) {
  const QImage first = shown(true);
  EXPECT_EQ(first, shown(false));
  EXPECT_EQ(first, shown(true)) << "the image is kept, and still right";

  box.setTitle("Another title");
  const QImage retitled = shown(true);
  EXPECT_NE(retitled, first);
  EXPECT_EQ(retitled, shown(false));

  QFont bigger = box.font();
  bigger.setPixelSize(18);
  box.setFont(bigger);
  const QImage refont = shown(true);
  EXPECT_NE(refont, retitled);
  EXPECT_EQ(refont, shown(false));

  box.resize(200, 90);
  const QImage resized = shown(true);
  EXPECT_EQ(resized, shown(false));
}

}  // namespace
}  // namespace kestrion
