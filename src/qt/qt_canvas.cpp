#include "qt/qt_canvas.h"

#include <QRect>
#include <QString>
#include <algorithm>
#include <cstdlib>

#include "qt/label_images.h"
#include "qt/overlay_image.h"

namespace kestrion {

namespace {

QColor toQColor(Rgb c) {
  return QColor(c.r, c.g, c.b);
}

QPen onePixel(const QColor& colour) {
  QPen pen(colour);
  pen.setWidth(1);
  pen.setCosmetic(true);
  return pen;
}

QPen toQPen(const Pen& p) {
  QPen pen = onePixel(toQColor(p.colour));
  pen.setWidth(p.width > 1 ? p.width : 1);
  // Qt's dashes have no caps: the caps' share of the pattern goes to them.
  if (p.style == PenStyle::Dashed) pen.setDashPattern({kDashOn + 1, kDashOff - 1});
  return pen;
}

}  // namespace

QPainterCanvas::QPainterCanvas(QPainter& painter, const QRegion* repainted, OverlayImage* overlay,
                               LabelImages* labels)
    : painter_(painter),
      repainted_(repainted),
      overlay_(overlay),
      labels_(labels == nullptr && overlay != nullptr ? &overlay->labels() : labels) {}

QPainterCanvas::~QPainterCanvas() {
  drawPendingLines();
}

// Whether any pixel of the line, its ends included, lies in the region.
bool QPainterCanvas::repaints(const QLine& line) const {
  const QRect box(QPoint(std::min(line.x1(), line.x2()), std::min(line.y1(), line.y2())),
                  QPoint(std::max(line.x1(), line.x2()), std::max(line.y1(), line.y2())));
  for (const QRect& r : *repainted_)
    if (r.intersects(box)) return true;
  return false;
}

void QPainterCanvas::drawPendingLines() {
  // Lines outside the region repainted are left out: the raster engine
  // clips each one against the region, and while earlier runs are shown a
  // paint of bands holds a few thousand of them.
  if (repainted_ != nullptr)
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [this](const QLine& line) { return !repaints(line); }),
                   pending_.end());
  if (pending_.isEmpty()) return;
  painter_.setPen(toQPen(pen_));
  painter_.drawLines(pending_.constData(), static_cast<int>(pending_.size()));
  pending_.clear();
}

void QPainterCanvas::Rectangle(const Rect& r) {
  drawPendingLines();
  dashes_.restart();
  painter_.setPen(onePixel(Qt::black));
  painter_.setBrush(Qt::white);
  // A stroked QRect covers one pixel more than its size each way.
  painter_.drawRect(QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1));
  painter_.setBrush(Qt::NoBrush);
}

void QPainterCanvas::SelectPen(const Pen& pen) {
  drawPendingLines();
  pen_ = pen;
  dashes_.restart();
}

void QPainterCanvas::MoveToEx(int x, int y) {
  current_ = QPoint(x, y);
}

void QPainterCanvas::LineTo(int x, int y) {
  const QPoint end(x, y);
  const QPoint delta = end - current_;
  const int steps = std::max(std::abs(delta.x()), std::abs(delta.y()));
  const double offset = dashes_.lineFrom(current_.x(), current_.y(), x, y);
  if (steps > 0) {
    // The last pixel drawn is one step before the end point; exact for the
    // horizontal and vertical lines the plot draws.
    const QPoint last = current_ + delta * (static_cast<double>(steps - 1) / steps);
    if (pen_.style == PenStyle::Solid && pen_.width <= 1) {
      pending_.append(QLine(current_, last));
    } else {
      // Each line on its own, its pattern set where the run has it.
      drawPendingLines();
      const double width = pen_.width > 1 ? pen_.width : 1;
      if (pen_.style == PenStyle::Solid || steps > 1 || dashCovers(offset, width)) {
        QPen pen = toQPen(pen_);
        pen.setDashOffset(offset / width);
        painter_.setPen(pen);
        painter_.drawLine(current_, last);
      }
    }
  }
  current_ = end;
}

void QPainterCanvas::SetTextColor(Rgb colour) {
  text_ = toQColor(colour);
}

void QPainterCanvas::DrawText(const char* text, const Rect& r) {
  const QRect box(r.left, r.top, r.right - r.left, r.bottom - r.top);
  dashes_.restart();
  if (repainted_ != nullptr && !repainted_->intersects(box)) return;
  drawPendingLines();
  if (inOverlay_ && labels_ != nullptr) {
    painter_.drawImage(box.topLeft(),
                       labels_->of(QString::fromUtf8(text), text_, box.size(), painter_.font()));
    return;
  }
  painter_.setPen(onePixel(text_));
  painter_.setBackgroundMode(Qt::OpaqueMode);
  painter_.setBackground(Qt::white);
  painter_.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    QString::fromUtf8(text));
  painter_.setBackgroundMode(Qt::TransparentMode);
}

void QPainterCanvas::DrawOverlay(const Graph& graph, uint64_t key) {
  drawPendingLines();  // what lies beneath the layer first
  const QPaintDevice* device = painter_.device();
  if (overlay_ == nullptr ||
      !overlay_->draw(painter_, graph, key, QSize(device->width(), device->height()), repainted_)) {
    inOverlay_ = true;
    Canvas::DrawOverlay(graph, key);
    inOverlay_ = false;
  }
}

}  // namespace kestrion
