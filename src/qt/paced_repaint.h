// Repaints of a widget held back to a frame interval: what is added within
// one interval of the last paint it asked for is painted together at the
// interval's end; what comes later is painted at once.
//
// Each paint the window system makes costs a round trip to the display and a
// flush of the backing store, whatever its size; a board sending many sample
// buffers a second would otherwise spend most of the window's time there.
//
// Contract: UI thread only; the widget outlives this object. Nothing added is
// dropped: the last addition is painted at most one interval after it came.
#pragma once

#include <QElapsedTimer>
#include <QRegion>
#include <QTimer>

class QWidget;

namespace kestrion {

class PacedRepaint {
 public:
  PacedRepaint(QWidget& widget, int intervalMs);
  PacedRepaint(const PacedRepaint&) = delete;
  PacedRepaint& operator=(const PacedRepaint&) = delete;

  void add(const QRegion& region);

 private:
  void paintPending();

  QWidget& widget_;
  const int intervalMs_;
  QRegion pending_;
  QTimer due_;
  QElapsedTimer sinceLastPaint_;
};

}  // namespace kestrion
