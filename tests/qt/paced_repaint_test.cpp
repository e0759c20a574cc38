// Repaints held back to a frame interval and to the owner's timer: the first
// at once, those within the interval together when the timer fires, none
// dropped.
#include "qt/paced_repaint.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace kestrion {
namespace {

// Keeps the region of every paint.
class Recorder final : public QWidget {
 public:
  Recorder() {
    resize(200, 100);
    show();
  }
  std::vector<QRegion> paints;

 protected:
  void paintEvent(QPaintEvent* event) override { paints.push_back(event->region()); }
};

// What is asked for reaches the screen: the platform paints a little later.
void letPaintsHappen() {
  QTest::qWait(30);
}

class Paced : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    letPaintsHappen();
    widget.paints.clear();
  }
  Recorder widget;
  QTimer ownersTimer;  // not running unless a test starts it
  const QRect a{0, 0, 10, 10}, b{50, 0, 10, 10}, c{100, 50, 10, 10};
};

TEST_F(Paced, TheFirstPaintsAtOnceAndThoseWithinTheIntervalWaitForPaintWaiting) {
  PacedRepaint paced(widget, 60 * 1000, ownersTimer);  // the test never leaves the interval
  paced.add(a);
  letPaintsHappen();
  ASSERT_EQ(widget.paints.size(), 1u);
  EXPECT_TRUE(widget.paints[0].contains(a));

  paced.add(b);
  paced.add(c);
  letPaintsHappen();
  EXPECT_EQ(widget.paints.size(), 1u) << "within the interval nothing is painted";

  paced.paintWaiting();
  letPaintsHappen();
  ASSERT_EQ(widget.paints.size(), 2u) << "both waiting regions in one paint";
  EXPECT_TRUE(widget.paints[1].contains(b));
  EXPECT_TRUE(widget.paints[1].contains(c));
  EXPECT_FALSE(widget.paints[1].intersects(a)) << "what was painted does not wait again";

  paced.paintWaiting();
  letPaintsHappen();
  EXPECT_EQ(widget.paints.size(), 2u) << "nothing waits, nothing is painted";
}

TEST_F(Paced, AnAdditionAfterTheIntervalPaintsWhatWaitedWithIt) {
  PacedRepaint paced(widget, 100, ownersTimer);
  paced.add(a);
  paced.add(b);  // within the interval: waits
  letPaintsHappen();
  ASSERT_EQ(widget.paints.size(), 1u);
  QTest::qWait(120);
  paced.add(c);
  letPaintsHappen();
  ASSERT_EQ(widget.paints.size(), 2u);
  EXPECT_TRUE(widget.paints[1].contains(b));
  EXPECT_TRUE(widget.paints[1].contains(c));
}

// The owner's timer fires within the interval: even the first repaint waits
// for it, to go out in the same paint as the timer's own.
TEST_F(Paced, WhenTheOwnersTimerIsDueWithinTheIntervalTheRepaintGoesWithIt) {
  ownersTimer.start(50);
  PacedRepaint paced(widget, 100, ownersTimer);
  paced.add(a);
  letPaintsHappen();
  EXPECT_TRUE(widget.paints.empty());
  paced.paintWaiting();
  letPaintsHappen();
  ASSERT_EQ(widget.paints.size(), 1u);
  EXPECT_TRUE(widget.paints[0].contains(a));
}

}  // namespace
}  // namespace kestrion
