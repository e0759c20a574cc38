#include "paced_repaint.h"

#include <QWidget>

namespace kestrion {

PacedRepaint::PacedRepaint(QWidget& widget, int intervalMs)
    : widget_(widget), intervalMs_(intervalMs) {}

void PacedRepaint::add(const QRegion& region) {
  waiting_ += region;
  if (!sinceLastPaint_.isValid() || sinceLastPaint_.elapsed() >= intervalMs_) paint();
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
