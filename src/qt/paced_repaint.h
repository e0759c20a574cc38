// Repaints of a widget held back to a frame interval. What is added within
// one interval of the last paint waits, and is painted with the first
// addition after the interval or at the next paintWaiting, which the owner
// calls from a timer it runs anyway; what comes later is painted at once.
//
// Each paint the window system makes costs a round trip to the display and a
// flush of the backing store, whatever its size, and every wake-up of the UI
// thread costs as much again: a board sending many sample buffers a second
// would otherwise spend most of the window's time there. Hence no timer of
// its own.
//
// Contract: UI thread only; the widget outlives this object. Nothing added is
// dropped: it waits at most until the next addition or paintWaiting.
#pragma once

#include <QElapsedTimer>
#include <QRegion>

class QWidget;

namespace kestrion {

class PacedRepaint {
 public:
  PacedRepaint(QWidget& widget, int intervalMs);
  PacedRepaint(const PacedRepaint&) = delete;
  PacedRepaint& operator=(const PacedRepaint&) = delete;

  void add(const QRegion& region);
  // Paints what waits now, with whatever else repaints at this moment.
  void paintWaiting();

 private:
  void paint();

  QWidget& widget_;
  const int intervalMs_;
  QRegion waiting_;
  QElapsedTimer sinceLastPaint_;
};

}  // namespace kestrion
