#include "paced_repaint.h"

#include <QWidget>
#include <algorithm>

namespace kestrion {

PacedRepaint::PacedRepaint(QWidget& widget, int intervalMs)
    : widget_(widget), intervalMs_(intervalMs) {
  due_.setSingleShot(true);
  QObject::connect(&due_, &QTimer::timeout, [this] { paintPending(); });
}

void PacedRepaint::add(const QRegion& region) {
  pending_ += region;
  if (due_.isActive()) return;
  const qint64 since = sinceLastPaint_.isValid() ? sinceLastPaint_.elapsed() : intervalMs_;
  if (since >= intervalMs_) {
    paintPending();
    return;
  }
  due_.start(static_cast<int>(std::max<qint64>(0, intervalMs_ - since)));
}

void PacedRepaint::paintPending() {
  widget_.update(pending_);
  pending_ = QRegion();
  sinceLastPaint_.start();
}

}  // namespace kestrion
