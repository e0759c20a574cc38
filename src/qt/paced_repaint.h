// Repaints of a widget held back to a frame interval and to the owner's
// timer. What is added within one interval of the last paint waits, and so
// does what comes while the timer is due within an interval; it is painted
// with the first addition that may paint, or at the next paintWaiting, which
// the owner calls when its timer fires. Anything else is painted at once.
//
// Each paint the window system makes costs a round trip to the display and a
// flush of the backing store, whatever its size, and every wake-up of the UI
// thread costs as much again: a board sending many sample buffers a second
// would otherwise spend most of the window's time there. Hence no timer of
// its own, and one paint with whatever the owner's timer repaints.
//
// Contract: UI thread only; the widget and the timer outlive this object.
// Nothing added is dropped: it waits at most until the next addition or
// paintWaiting.
#pragma once

#include <QElapsedTimer>
#include <QRegion>

class QTimer;
class QWidget;

namespace kestrion {

class PacedRepaint {
 public:
  PacedRepaint(QWidget& widget, int intervalMs, const QTimer& ownersTimer);
  PacedRepaint(const PacedRepaint&) = delete;
  PacedRepaint& operator=(const PacedRepaint&) = delete;

  void add(const QRegion& region);
  // Paints what waits now, with whatever else repaints at this moment.
  void paintWaiting();

 private:
  void paint();

  QWidget& widget_;
  const int intervalMs_;
  const QTimer& ownersTimer_;
  QRegion waiting_;
  QElapsedTimer sinceLastPaint_;
};

}  // namespace kestrion
