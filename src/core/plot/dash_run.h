// Where a dashed pen's pattern stands along a run of connected lines, so a
// canvas that strokes each line on its own still runs the pattern on from
// one line to the next instead of starting it again at every line (a curve
// of short lines would otherwise be all dash).
//
// The pattern, in pen widths along the centre line: a dash of kDashOn, a gap
// of kDashOff; square caps add half a width to each end of a dash, so a
// dash covers 5 widths and a gap 3.
//
// Contract: a line that does not start where the last one ended, or any call
// to restart() (a new pen, a rectangle, text), starts the pattern afresh.
// No state beyond the object; threading: the caller's.
#pragma once

namespace kestrion {

constexpr double kDashOn = 4;
constexpr double kDashOff = 4;

class DashRun {
 public:
  // The length of the run before the line from (x0, y0) to (x1, y1), which
  // joins the run; 0 for a line that starts a new run.
  double lineFrom(int x0, int y0, int x1, int y1);
  void restart() { open_ = false; }

 private:
  bool open_ = false;
  int x_ = 0, y_ = 0;
  double length_ = 0;
};

// Whether the pixel whose centre lies `offset` along the run is inked by a
// dashed pen of `width`, caps included.
bool dashCovers(double offset, double width);

}  // namespace kestrion
