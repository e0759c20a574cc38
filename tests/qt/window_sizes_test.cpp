// The window at other sizes, and notifications that pile up: at its own size
// nothing scrolls and every control is where the table puts it; on a smaller
// screen the client area scrolls so that Export trace and the COM port box
// can still be reached; each box shown while others are open is offset from
// the last.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <cstring>

#include "qt/main_window.h"
#include "ui/layout.h"

namespace kestrion {
namespace {

char* heapText(const char* text) {
  char* block = static_cast<char*>(std::malloc(std::strlen(text) + 1));
  std::strcpy(block, text);
  return block;
}

class WindowSizes : public ::testing::Test {
 protected:
  void SetUp() override {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // The control made from table row `number`.
  QWidget* row(int number) { return window.controls().all()[number - 1].second; }
  bool fullyInView(QWidget* w) {
    QWidget* viewport = window.scroller().viewport();
    const QRect inViewport(w->mapTo(viewport, QPoint(0, 0)), w->size());
    return viewport->rect().contains(inViewport);
  }

  MainWindow window;
};

TEST_F(WindowSizes, AtItsOwnSizeNothingScrollsAndControlsKeepTheirPlaces) {
  EXPECT_EQ(window.frameGeometry().size(), QSize(kWindowWidth, kWindowHeight));
  EXPECT_FALSE(window.scroller().horizontalScrollBar()->isVisible());
  EXPECT_FALSE(window.scroller().verticalScrollBar()->isVisible());
  EXPECT_EQ(window.clientArea().size(), window.size());
  for (std::size_t i = 0; i < kControlCount; ++i) {
    SCOPED_TRACE(kControls[i].number);
    EXPECT_EQ(row(kControls[i].number)->mapTo(&window, QPoint(0, 0)),
              QPoint(kControls[i].x, kControls[i].y));
  }
}

TEST_F(WindowSizes, OnASmallScreenTheClientAreaScrollsToExportAndThePortBox) {
  window.resize(1024, 600);
  QApplication::processEvents();
  EXPECT_TRUE(window.scroller().horizontalScrollBar()->isVisible());
  EXPECT_TRUE(window.scroller().verticalScrollBar()->isVisible());
  QWidget* exportTrace = row(41);
  QWidget* portBox = row(28);
  ASSERT_EQ(exportTrace, window.controls().control(ID_EXPORT));
  EXPECT_FALSE(fullyInView(exportTrace)) << "cut off before scrolling";
  for (QWidget* w : {exportTrace, portBox}) {
    window.scroller().ensureWidgetVisible(w, 0, 0);
    EXPECT_TRUE(fullyInView(w));
  }
  // Back at full size, the client fills the window again.
  window.resize(kWindowWidth, kWindowHeight);
  QApplication::processEvents();
  EXPECT_EQ(window.clientArea().mapTo(&window, QPoint(0, 0)), QPoint(0, 0));
  EXPECT_FALSE(window.scroller().horizontalScrollBar()->isVisible());
}

TEST_F(WindowSizes, BoxesThatPileUpAreOffsetFromTheLastOpenOne) {
  for (const char* text : {"first\n", "second\n", "third\n"})
    window.logic().UiCreateMsgBox(heapText(text));
  std::vector<QMessageBox*> boxes = window.notifications().openBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  const QPoint step(QtMessageBoxView::kBoxOffset, QtMessageBoxView::kBoxOffset);
  EXPECT_EQ(boxes[1]->frameGeometry().topLeft(), boxes[0]->frameGeometry().topLeft() + step);
  EXPECT_EQ(boxes[2]->frameGeometry().topLeft(), boxes[1]->frameGeometry().topLeft() + step);

  const QPoint third = boxes[2]->frameGeometry().topLeft();
  boxes[1]->close();
  boxes[2]->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.notifications().openBoxes().size() == 1; }));
  window.logic().UiCreateMsgBox(heapText("fourth\n"));
  boxes = window.notifications().openBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1]->frameGeometry().topLeft(), boxes[0]->frameGeometry().topLeft() + step);
  EXPECT_NE(boxes[1]->frameGeometry().topLeft(), third);
}

}  // namespace
}  // namespace kestrion
