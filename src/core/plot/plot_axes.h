// The pieces a page of plots is drawn with on the plot's canvas: an axis
// that maps values to pixels, lines, labels, and a panel's frame with its
// value grid and labels.
//
// Contract: no errors; values outside an axis are drawn just past its ends
// (within 2 % of its length), never far off the page. Threading: the
// caller's.
#pragma once

#include <string>

#include "model/rect.h"
#include "plot/graph.h"
#include "plot/nice_ticks.h"

namespace kestrion {

constexpr int kAxisLineHeight = 16;  // a line of the canvas's text
constexpr int kAxisLabelWidth = 56;  // the value labels left of a panel
constexpr Rgb kAxisGrid{222, 222, 222};
constexpr Rgb kAxisText{90, 90, 90};

struct Axis {
  double low, high;  // values at the two ends
  int from, to;      // pixels of the two ends
  bool logarithmic = false;
  int at(double v) const;
  bool holds(double v) const;
};

void drawLine(Canvas& c, int x0, int y0, int x1, int y1);
// One line of text from (x, y), clipped to `width`.
void drawLabel(Canvas& c, const std::string& s, int x, int y, int width, Rgb colour);
// A panel's frame, a grid line at each tick of `y` and its label on the left.
void drawValueGrid(Canvas& c, const Rect& r, const Axis& y, const Ticks& ticks, const char* unit);

}  // namespace kestrion
