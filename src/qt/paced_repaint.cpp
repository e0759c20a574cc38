/*
 * Merges regions to repaint and hands them to the widget together, spacing the paints add() starts
 * by the interval.
 */
#include "qt/paced_repaint.h"

#include <QTimer>
#include <QWidget>

namespace kestrion {

PacedRepaint::PacedRepaint(QWidget& widget, int intervalMs, const QTimer& ownersTimer)
    : widget_(widget), intervalMs_(intervalMs), ownersTimer_(ownersTimer) {}

void PacedRepaint::add(const QRegion& region) {
  waiting_ += region;
  const bool intervalOver = !sinceLastPaint_.isValid() || sinceLastPaint_.elapsed() >= intervalMs_;
  // An inactive timer's remainingTime() is -1, which would otherwise count as soon.
  const bool timerSoon = ownersTimer_.isActive() && ownersTimer_.remainingTime() < intervalMs_;
  // A region held back here waits for a later add() or paintWaiting().
  if (intervalOver && !timerSoon) paint();
}

void PacedRepaint::paintWaiting() {
  if (!waiting_.isEmpty()) paint();
}

void PacedRepaint::paint() {
  widget_.update(waiting_);
  waiting_ = QRegion();
  sinceLastPaint_.start();
}

}  // namespace kestrion
