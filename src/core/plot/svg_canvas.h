// The plot's canvas written as an SVG document, for image files on systems
// without cairo. Pixel rules as on the screen: a rectangle's frame covers
// left..right-1 and top..bottom-1, a line stops one pixel short of its end
// point, and one-pixel lines fall on whole pixels. A dashed pen's pattern
// runs on along connected lines.
//
// Contract:
// - The page is the rectangle of the plot's coordinates the document shows,
//   a unit a point. Text is DejaVu Sans (or the viewer's sans-serif) 13
//   units high on an opaque white box of an estimated width, clipped to its
//   rectangle.
// - Errors: none; document() may be called at any time and gives the
//   drawing so far, closed.
// - Threading: the caller's.
#pragma once

#include <string>

#include "plot/dash_run.h"
#include "plot/graph.h"

namespace kestrion {

class SvgCanvas : public Canvas {
 public:
  explicit SvgCanvas(const Rect& page);

  void Rectangle(const Rect& r) override;
  void SelectPen(const Pen& pen) override;
  void MoveToEx(int x, int y) override;
  void LineTo(int x, int y) override;
  void SetTextColor(Rgb colour) override;
  void DrawText(const char* text, const Rect& r) override;

  std::string document() const;

 private:
  Rect page_;
  std::string body_;
  Pen pen_{};
  Rgb text_{0, 0, 0};
  int x_ = 0, y_ = 0;
  DashRun dashes_;
  int clips_ = 0;  // clip paths made so far, for their ids
};

// Text as SVG character data: &, < and > as entities, bytes below 0x20
// (which XML does not allow) left out.
std::string svgEscaped(const char* text);

}  // namespace kestrion
