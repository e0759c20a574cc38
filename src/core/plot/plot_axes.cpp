/*
 * Converts values to pixels on linear or logarithmic axes, and builds lines, labels and a panel's
 * value grid from Canvas calls.
 */
#include "plot/plot_axes.h"

#include <algorithm>
#include <cmath>

namespace kestrion {

int Axis::at(double v) const {
  const double a = logarithmic ? std::log10(v) : v;
  const double lo = logarithmic ? std::log10(low) : low;
  const double hi = logarithmic ? std::log10(high) : high;
  // Limiting the position before rounding keeps far values near the axis: with 0 to 10 on pixels
  // 100 to 300, a value of 20 lands on 304. A logarithmic axis needs `low` and `high` above 0.
  const double t = std::clamp((a - lo) / (hi - lo), -0.02, 1.02);
  return static_cast<int>(std::lround(from + t * (to - from)));
}

bool Axis::holds(double v) const {
  // Taking the smaller and larger end lets an axis run either way.
  return std::min(low, high) <= v && v <= std::max(low, high);
}

void drawLine(Canvas& c, int x0, int y0, int x1, int y1) {
  c.MoveToEx(x0, y0);
  c.LineTo(x1, y1);
}

void drawLabel(Canvas& c, const std::string& s, int x, int y, int width, Rgb colour) {
  c.SetTextColor(colour);
  c.DrawText(s.c_str(), Rect{x, y, x + width, y + kAxisLineHeight});
}

void drawValueGrid(Canvas& c, const Rect& r, const Axis& y, const Ticks& ticks, const char* unit) {
  c.Rectangle(r);
  for (int i = 0; i < ticks.count; ++i) {
    const int py = y.at(ticks.at(i));
    c.SelectPen(Pen{kAxisGrid});
    drawLine(c, r.left + 1, py, r.right - 1, py);
    char label[32];
    formatTick(label, sizeof label, ticks.at(i), ticks.step, unit);
    drawLabel(c, label, r.left - kAxisLabelWidth, py - kAxisLineHeight / 2, kAxisLabelWidth - 4,
              kAxisText);
  }
}

}  // namespace kestrion
