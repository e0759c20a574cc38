// The plot's drawing calls on a QPainter, with the pixel rules of the
// original device context: a rectangle's frame covers left..right-1 and
// top..bottom-1, and a line stops one pixel short of its end point.
//
// Dashed pens dash as a cosmetic Qt dash line of their width, in the other
// canvases' pattern, which runs on along connected lines.
//
// Lines of solid one-pixel pens are gathered and drawn together, in one call
// for each run of lines in one pen, when the pen changes, before anything
// else is drawn, and when the canvas goes; the pixels are those of drawing
// them one by one.
//
// Text is clipped to its rectangle; text whose rectangle lies outside the
// region being repainted is not laid out at all, and lines outside it are
// not drawn.
//
// Given an overlay image, the earlier runs and the prediction come from it
// (qt/overlay_image.h) instead of being drawn line by line. Given label
// images (the overlay image's, or `labels`), the texts that layer draws are
// copied from them (qt/label_images.h) instead of being laid out.
//
// Contract: the painter is active, unscaled and not antialiased; the canvas
// lives for one paint, and `repainted` (when given) outlives it.
#pragma once

#include <QColor>
#include <QLine>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QRegion>
#include <QVarLengthArray>

#include "plot/dash_run.h"
#include "plot/graph.h"

namespace kestrion {

class LabelImages;
class OverlayImage;

class QPainterCanvas final : public Canvas {
 public:
  explicit QPainterCanvas(QPainter& painter, const QRegion* repainted = nullptr,
                          OverlayImage* overlay = nullptr, LabelImages* labels = nullptr);
  ~QPainterCanvas();
  QPainterCanvas(const QPainterCanvas&) = delete;
  QPainterCanvas& operator=(const QPainterCanvas&) = delete;

  void Rectangle(const Rect& r) override;
  void SelectPen(const Pen& pen) override;
  void MoveToEx(int x, int y) override;
  void LineTo(int x, int y) override;
  void SetTextColor(Rgb colour) override;
  void DrawText(const char* text, const Rect& r) override;
  void DrawOverlay(const Graph& graph, uint64_t key) override;

 private:
  void drawPendingLines();
  bool repaints(const QLine& line) const;

  QPainter& painter_;
  const QRegion* repainted_;
  OverlayImage* overlay_;
  LabelImages* labels_;
  bool inOverlay_ = false;  // drawing the overlay layer's calls
  Pen pen_{{0, 0, 0}};      // a fresh device context's pen
  QColor text_{Qt::black};  // and its text colour
  QPoint current_{0, 0};
  DashRun dashes_;
  // A trace at 255 samples is 508 lines.
  QVarLengthArray<QLine, 512> pending_;
};

}  // namespace kestrion
