// The plot's drawing calls on a QPainter, with the pixel rules of the
// original device context: a rectangle's frame covers left..right-1 and
// top..bottom-1, and a line stops one pixel short of its end point.
//
// Dashed pens dash as a cosmetic Qt dash line of their width.
//
// Contract: the painter is active, unscaled and not antialiased; the canvas
// lives for one paint.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPoint>

#include "graph.h"

namespace kestrion {

class QPainterCanvas final : public Canvas {
 public:
  explicit QPainterCanvas(QPainter& painter) : painter_(painter) {}

  void Rectangle(const Rect& r) override;
  void SelectPen(const Pen& pen) override;
  void MoveToEx(int x, int y) override;
  void LineTo(int x, int y) override;
  void SetTextColor(Rgb colour) override;
  void DrawText(const char* text, const Rect& r) override;

 private:
  QPainter& painter_;
  Pen pen_{{0, 0, 0}};      // a fresh device context's pen
  QColor text_{Qt::black};  // and its text colour
  QPoint current_{0, 0};
};

}  // namespace kestrion
