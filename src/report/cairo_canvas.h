// The plot's canvas on cairo, for image and report files. Pixel rules as on
// the screen: a rectangle's frame covers left..right-1 and top..bottom-1,
// a line stops one pixel short of its end point, and one-pixel lines fall on
// whole pixels (so a PNG at scale 1 has the screen's pixels for lines). A
// dashed pen's pattern runs on along connected lines.
//
// Contract: the cairo context outlives the canvas and is in the plot's
// coordinates (translated and scaled as the caller wants). Text is DejaVu
// Sans (fontconfig finds a substitute where it is missing) on an opaque white
// background, clipped to its rectangle. Threading: the caller's.
#pragma once

#include <cairo.h>

#include "plot/dash_run.h"
#include "plot/graph.h"

namespace kestrion {

class CairoCanvas final : public Canvas {
 public:
  explicit CairoCanvas(cairo_t* cr);

  void Rectangle(const Rect& r) override;
  void SelectPen(const Pen& pen) override;
  void MoveToEx(int x, int y) override;
  void LineTo(int x, int y) override;
  void SetTextColor(Rgb colour) override;
  void DrawText(const char* text, const Rect& r) override;

 private:
  cairo_t* cr_;
  Pen pen_{{0, 0, 0}};
  Rgb text_{0, 0, 0};
  int x_ = 0;
  int y_ = 0;
  DashRun dashes_;
};

}  // namespace kestrion
