/*
 * Turns each loop curve into a table of frequency responses and draws the tables as a Bode or a
 * Nyquist view above a legend. drawLoopPlot goes through the curves twice: the first pass finds
 * the frequency range over all of them, the second samples each on a grid that needs this range
 * complete. drawBode and drawNyquist then fit their axes to the samples before they draw. A
 * curve's position among the tables picks its colour and legend lines. cross and polyline use the
 * pen selected last, so their caller selects one first.
 */
#include "plot/loop_plot.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <optional>

#include "model/loop_response.h"
#include "model/metrics_text.h"
#include "model/sampling_period.h"
#include "plot/plot_axes.h"

namespace kestrion {

namespace {

using Complex = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;
constexpr int kGridPoints = 400;
constexpr int kMargin = 8;
constexpr int kCross = 4;  // half the size of a relay point's cross
// dB and degrees beyond these are not drawn: the plot would be all scale.
constexpr double kLowestDb = -100, kHighestDb = 60;

const Rgb kCurveColours[] = {
    {0, 90, 200}, {210, 90, 0}, {0, 140, 60}, {160, 40, 170}, {120, 120, 0}, {0, 140, 150},
};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGuide{150, 150, 150};

// The colours come round again: with six of them, curve 6, counted from 0, has the colour of curve
// 0.
Rgb colourOf(std::size_t i) {
  return kCurveColours[i % (sizeof kCurveColours / sizeof kCurveColours[0])];
}

// One curve's figures over the grid: the plant and, with a linear law, the
// open loop, phases unwrapped along the grid.
struct Traced {
  // Points into the caller's vector, so a Traced must not outlive the drawLoopPlot call that made
  // it.
  const LoopCurve* curve;
  double period;
  LoopResponse loop;
  // When false, `open` and `openPhase` stay empty, so test this before indexing them.
  bool linear;
  std::optional<Robustness> robustness;
  std::vector<double> omega;
  std::vector<Complex> plant, open;
  std::vector<double> plantPhase, openPhase;  // degrees
};

// std::arg gives an angle within half a turn of 0, so each later phase is moved by whole turns to
// lie nearest the one before. After -170, a raw 175 becomes -185 instead of jumping up. This holds
// as long as the phase turns less than 180 degrees between neighbouring points.
std::vector<double> unwrappedDegrees(const std::vector<Complex>& values) {
  std::vector<double> out;
  double previous = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    double p = std::arg(values[i]) * 180 / kPi;
    if (i == 0) {
      if (p > 0) p -= 360;  // lagging responses start at or below 0
    } else {
      p += 360 * std::round((previous - p) / 360);
    }
    out.push_back(p);
    previous = p;
  }
  return out;
}

// Logarithmic grid from `low` to `high` rad/s.
std::vector<double> grid(double low, double high) {
  // Neighbours differ by a constant factor, and dividing by kGridPoints - 1 puts the last point on
  // `high`. `low` must be above 0.
  std::vector<double> w;
  for (int i = 0; i < kGridPoints; ++i)
    w.push_back(low * std::pow(high / low, static_cast<double>(i) / (kGridPoints - 1)));
  return w;
}

// A gain of 0 gives minus infinity, which Axis::holds rejects, so polyline breaks the line there.
double decibels(double gain) {
  return 20 * std::log10(gain);
}

void cross(Canvas& c, int x, int y) {
  drawLine(c, x - kCross, y - kCross, x + kCross + 1, y + kCross + 1);
  drawLine(c, x - kCross, y + kCross, x + kCross + 1, y - kCross - 1);
}

// The points joined where they lie in the view; the line breaks where they
// leave it.
void polyline(Canvas& c, const Axis& x, const std::vector<double>& xs, const Axis& y,
              const std::vector<double>& ys) {
  // False until a point in the view has set the current position. After a gap the next such point
  // is moved to, not drawn to, so no line bridges the gap; NaN counts as outside, since it fails
  // both comparisons in Axis::holds.
  bool drawing = false;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (!x.holds(xs[i]) || !y.holds(ys[i])) {
      drawing = false;
      continue;
    }
    if (drawing)
      c.LineTo(x.at(xs[i]), y.at(ys[i]));
    else
      c.MoveToEx(x.at(xs[i]), y.at(ys[i]));
    drawing = true;
  }
}

std::string formatted(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// The frequency axis's grid, 1 to 9 times each decade, and with `labels`
// each decade's value under the panel.
void frequencyGrid(Canvas& c, const Rect& r, const Axis& x, bool labels) {
  // Starts at the power of ten at or below the axis's low end: for 0.03 that is 0.01, whose
  // multiples 1 and 2 are then skipped as too low.
  for (double decade = std::pow(10, std::floor(std::log10(x.low))); decade <= x.high;
       decade *= 10) {
    for (int m = 1; m < 10; ++m) {
      const double w = decade * m;
      if (w < x.low || w > x.high) continue;
      const int px = x.at(w);
      c.SelectPen(Pen{kAxisGrid});
      drawLine(c, px, r.top + 1, px, r.bottom - 1);
      if (labels && m == 1) drawLabel(c, formatted("%g", w), px - 20, r.bottom + 2, 40, kAxisText);
    }
  }
}

// Two lines a curve: the plant, and the open loop with its figures.
constexpr int kLegendLines = 2;

std::string plantLine(const Traced& t) {
  const LagModel& m = t.curve->model;
  return t.curve->name + ", plant: K " + fixedText(m.gain, 3) + ", T1 " + fixedText(m.tau1, 3) +
         " s, T2 " + fixedText(m.tau2, 3) + " s, L " + fixedText(m.deadTime, 3) + " s";
}

std::string loopLine(const Traced& t) {
  // Tested first because a curve with such a reason has no robustness either, and would otherwise
  // get the general text below.
  if (!t.curve->withoutLoop.empty()) return "    " + t.curve->withoutLoop + ": the plant alone";
  if (!t.robustness) return "    no linear law: the plant alone";
  const regSettings_float& set = t.curve->set;
  return "    open loop with K " + formatted("%g", set.iK) + ", Ti " + formatted("%g", set.iTi) +
         ", Td " + formatted("%g", set.iTd) + ": " + robustnessText(*t.robustness);
}

// The phase of `degrees` turned by whole turns to lie nearest `near`.
double nearestTurn(double degrees, double near) {
  // For example, -150 near -500 becomes -510.
  return degrees + 360 * std::round((near - degrees) / 360);
}

void drawBode(Canvas& c, const Rect& plot, const std::vector<Traced>& traced, double low,
              double high) {
  // The ranges start with 0 dB and with -180 to 0 degrees and only widen, so the guide lines have
  // a place on the axes whatever the curves do.
  double dbLow = 0, dbHigh = 0, phLow = -180, phHigh = 0;
  for (const Traced& t : traced) {
    for (std::size_t i = 0; i < t.omega.size(); ++i) {
      for (const Complex* v : {&t.plant[i], t.linear ? &t.open[i] : nullptr}) {
        // A zero gain would be clamped to kLowestDb below and stretch the axis down to it for
        // nothing.
        if (!v || std::abs(*v) == 0) continue;
        const double db = std::clamp(decibels(std::abs(*v)), kLowestDb, kHighestDb);
        dbLow = std::min(dbLow, db);
        dbHigh = std::max(dbHigh, db);
      }
      phLow = std::min(phLow, t.plantPhase[i]);
      phHigh = std::max(phHigh, t.plantPhase[i]);
      if (t.linear) {
        phLow = std::min(phLow, t.openPhase[i]);
        phHigh = std::max(phHigh, t.openPhase[i]);
      }
    }
  }
  // Dead time keeps turning the phase as the frequency rises; without this limit the axis would
  // grow with it and flatten the rest.
  phLow = std::max(phLow, -720.0);
  const Ticks dbTicks = niceTicks(dbLow, dbHigh, 6);
  const Ticks phTicks = niceTicks(phLow, phHigh, 6);
  const int split = plot.top + (plot.bottom - plot.top) / 2;
  const Rect magnitude{plot.left, plot.top, plot.right, split - kAxisLineHeight};
  const Rect phase{plot.left, split, plot.right, plot.bottom - kAxisLineHeight - 2};
  const Axis x{low, high, magnitude.left, magnitude.right - 1, true};
  // The ends are rounded outwards to whole steps: -47 to 12 dB gives a step of 10 and an axis from
  // -50 to 20. The low value goes to the bottom row, as pixel rows count downwards.
  const Axis yDb{std::floor(dbLow / dbTicks.step) * dbTicks.step,
                 std::ceil(dbHigh / dbTicks.step) * dbTicks.step, magnitude.bottom - 1,
                 magnitude.top};
  const Axis yPh{std::floor(phLow / phTicks.step) * phTicks.step,
                 std::ceil(phHigh / phTicks.step) * phTicks.step, phase.bottom - 1, phase.top};

  // Ticks are taken anew from the rounded range, since those of the raw range can lack the ends:
  // -50 and 20 in the example above.
  drawValueGrid(c, magnitude, yDb, niceTicks(yDb.low, yDb.high, 6), " dB");
  drawValueGrid(c, phase, yPh, niceTicks(yPh.low, yPh.high, 6), "\u00b0");
  frequencyGrid(c, magnitude, x, false);
  frequencyGrid(c, phase, x, true);
  drawLabel(c, "rad/s", phase.left - kAxisLabelWidth, phase.bottom + 2, kAxisLabelWidth - 4,
            kAxisText);
  // The guides the margins are read against: 0 dB and -180 degrees.
  c.SelectPen(Pen{kGuide, PenStyle::Dashed});
  drawLine(c, magnitude.left + 1, yDb.at(0), magnitude.right - 1, yDb.at(0));
  if (yPh.low <= -180 && -180 <= yPh.high)
    drawLine(c, phase.left + 1, yPh.at(-180), phase.right - 1, yPh.at(-180));

  for (std::size_t k = 0; k < traced.size(); ++k) {
    const Traced& t = traced[k];
    const Rgb colour = colourOf(k);
    std::vector<double> plantDb, openDb;
    for (std::size_t i = 0; i < t.omega.size(); ++i) {
      plantDb.push_back(decibels(std::abs(t.plant[i])));
      if (t.linear) openDb.push_back(decibels(std::abs(t.open[i])));
    }
    c.SelectPen(Pen{colour});
    polyline(c, x, t.omega, yDb, plantDb);
    polyline(c, x, t.omega, yPh, t.plantPhase);
    if (t.linear) {
      c.SelectPen(Pen{colour, PenStyle::Dashed});
      polyline(c, x, t.omega, yDb, openDb);
      polyline(c, x, t.omega, yPh, t.openPhase);
    }
    c.SelectPen(Pen{colour, PenStyle::Solid, 2});
    for (const FrequencyPoint& p : t.curve->relayPoints) {
      if (p.frequency < low || p.frequency > high || !(p.gain > 0)) continue;
      cross(c, x.at(p.frequency), yDb.at(decibels(p.gain)));
      // The first grid frequency not below the point's, which relies on the grid ascending. The
      // index is held to the last entry because this curve's grid can end before `high`, the
      // largest Nyquist frequency of all curves.
      const auto near = std::lower_bound(t.omega.begin(), t.omega.end(), p.frequency);
      const std::size_t i = std::min<std::size_t>(near - t.omega.begin(), t.omega.size() - 1);
      cross(c, x.at(p.frequency), yPh.at(nearestTurn(p.phase, t.plantPhase[i])));
    }
    if (!t.robustness) continue;
    // Phase margin: from -180 degrees up to the open loop's phase at the
    // crossover; gain margin: from 0 dB down by the margin where the open
    // loop's phase passes -180 degrees.
    const Robustness& r = *t.robustness;
    c.SelectPen(Pen{colour, PenStyle::Solid, 2});
    if (r.crossover && r.phaseMarginDeg) {
      const int px = x.at(*r.crossover);
      const auto near = std::lower_bound(t.omega.begin(), t.omega.end(), *r.crossover);
      const std::size_t i = std::min<std::size_t>(near - t.omega.begin(), t.omega.size() - 1);
      // The phase at the crossover, put on the turn the unwrapped curve is on. With a margin of 45
      // and a curve near -494 degrees, -135 becomes -495, and the line runs from -540 up to -495.
      const double at = nearestTurn(-180 + *r.phaseMarginDeg, t.openPhase[i]);
      drawLine(c, px, yPh.at(at - *r.phaseMarginDeg), px, yPh.at(at));
      drawLabel(c, "PM " + formatted("%.0f", *r.phaseMarginDeg) + "\u00b0", px + 3,
                phase.top + 2 + static_cast<int>(k) * kAxisLineHeight, 70, colour);
    }
    if (r.gainMarginDb) {
      for (std::size_t i = 1; i < t.omega.size(); ++i) {
        // Adding 180 puts -180, -540 and so on at multiples of 360, so a crossing changes the
        // floor: -170 and -190 give 10 and -10, floors 0 and -1. Crossings where the gain is 1 or
        // more are passed over, and the first one left gets the mark.
        const double a = t.openPhase[i - 1] + 180, b = t.openPhase[i] + 180;
        if (std::floor(a / 360) == std::floor(b / 360))
          continue;  // no crossing of -180 degrees (and whole turns) between these two
        if (std::abs(t.open[i]) >= 1) continue;
        const int px = x.at(t.omega[i]);
        drawLine(c, px, yDb.at(0), px, yDb.at(-*r.gainMarginDb));
        drawLabel(c, "GM " + formatted("%.1f", *r.gainMarginDb) + " dB", px + 3,
                  magnitude.top + 2 + static_cast<int>(k) * kAxisLineHeight, 90, colour);
        break;
      }
    }
  }
}

void drawNyquist(Canvas& c, const Rect& plot, const std::vector<Traced>& traced) {
  // The view: the critical point, the origin, the Ms circles and the curves
  // where they are no more than 4 from the origin; square, padded.
  double left = -1.5, right = 0.5, bottom = -1, top = 1;
  const auto take = [&](Complex v) {
    // Leaves out far points, such as the large gains of an integrating loop at low frequencies,
    // which would shrink the region around -1 to a dot.
    if (std::abs(v) > 4) return;
    left = std::min(left, v.real());
    right = std::max(right, v.real());
    bottom = std::min(bottom, v.imag());
    top = std::max(top, v.imag());
  };
  for (const Traced& t : traced) {
    for (std::size_t i = 0; i < t.omega.size(); ++i) take(t.linear ? t.open[i] : t.plant[i]);
    if (t.robustness) {
      // Two opposite corners of the square around the Ms circle are enough to fit it: Ms 2 gives
      // -1.5 - 0.5j and -0.5 + 0.5j.
      const double radius = 1 / t.robustness->ms;
      take({-1 - radius, -radius});
      take({-1 + radius, radius});
    }
  }
  // One span serves both axes, so circles stay round. The starting bounds alone give 2.2: -1.6 to
  // 0.6 across and -1.1 to 1.1 up.
  const double span = std::max(right - left, top - bottom) * 1.1;
  const double cx = (left + right) / 2, cy = (top + bottom) / 2;
  const int side = std::min(plot.right - plot.left, plot.bottom - plot.top - kAxisLineHeight);
  const Rect square{plot.left, plot.top, plot.left + side, plot.top + side};
  const Axis x{cx - span / 2, cx + span / 2, square.left, square.right - 1};
  const Axis y{cy - span / 2, cy + span / 2, square.bottom - 1, square.top};
  const Ticks ticks = niceTicks(x.low, x.high, 8);
  c.Rectangle(square);
  for (int i = 0; i < ticks.count; ++i) {
    char label[32];
    formatTick(label, sizeof label, ticks.at(i), ticks.step, "");
    c.SelectPen(Pen{kAxisGrid});
    drawLine(c, x.at(ticks.at(i)), square.top + 1, x.at(ticks.at(i)), square.bottom - 1);
    drawLabel(c, label, x.at(ticks.at(i)) - 16, square.bottom + 2, 32, kAxisText);
  }
  const Ticks yTicks = niceTicks(y.low, y.high, 8);
  for (int i = 0; i < yTicks.count; ++i) {
    char label[32];
    formatTick(label, sizeof label, yTicks.at(i), yTicks.step, "j");
    c.SelectPen(Pen{kAxisGrid});
    drawLine(c, square.left + 1, y.at(yTicks.at(i)), square.right - 1, y.at(yTicks.at(i)));
    drawLabel(c, label, square.left - kAxisLabelWidth, y.at(yTicks.at(i)) - kAxisLineHeight / 2,
              kAxisLabelWidth - 4, kAxisText);
  }
  c.SelectPen(Pen{kGuide});
  drawLine(c, square.left + 1, y.at(0), square.right - 1, y.at(0));
  drawLine(c, x.at(0), square.top + 1, x.at(0), square.bottom - 1);
  c.SelectPen(Pen{kBlack, PenStyle::Solid, 2});
  cross(c, x.at(-1), y.at(0));

  for (std::size_t k = 0; k < traced.size(); ++k) {
    const Traced& t = traced[k];
    const Rgb colour = colourOf(k);
    std::vector<double> re, im;
    for (std::size_t i = 0; i < t.omega.size(); ++i) {
      const Complex v = t.linear ? t.open[i] : t.plant[i];
      re.push_back(v.real());
      im.push_back(v.imag());
    }
    c.SelectPen(Pen{colour});
    polyline(c, x, re, y, im);
    if (t.robustness) {
      const double radius = 1 / t.robustness->ms;
      std::vector<double> cre, cim;
      // Runs to 96 inclusive, so that the last point falls on the first and closes the circle.
      for (int i = 0; i <= 96; ++i) {
        cre.push_back(-1 + radius * std::cos(2 * kPi * i / 96));
        cim.push_back(radius * std::sin(2 * kPi * i / 96));
      }
      c.SelectPen(Pen{colour, PenStyle::Dashed});
      polyline(c, x, cre, y, cim);
    }
    c.SelectPen(Pen{colour, PenStyle::Solid, 2});
    for (const FrequencyPoint& p : t.curve->relayPoints) {
      Complex v = std::polar(p.gain, p.phase * kPi / 180);
      // The relay measured the plant alone; the regulator's response at that frequency moves the
      // point to where the open loop is drawn.
      if (t.linear) v *= t.loop.feedback(p.frequency);
      cross(c, x.at(v.real()), y.at(v.imag()));
    }
  }
}

}  // namespace

void drawLoopPlot(Canvas& canvas, const Rect& area, const std::vector<LoopCurve>& curves,
                  LoopView view) {
  canvas.Rectangle(area);
  std::vector<Traced> traced;
  double low = 0, high = 0;
  for (const LoopCurve& curve : curves) {
    const double period = boardSamplingPeriod(curve.set);
    // Written this way to skip NaN too. Skipped curves take no colour or legend lines, as both go
    // by the position in `traced`.
    if (!(period > 0)) continue;
    const bool linear = curve.withoutLoop.empty() && hasLinearLaw(curve.set);
    Traced t{&curve,
             period,
             LoopResponse(curve.model, curve.set, period),
             linear,
             linear ? loopRobustness(curve.model, curve.set) : std::nullopt,
             {},
             {},
             {},
             {},
             {}};
    const double nyquist = t.loop.nyquist();
    // At least one period, so the division below is never by zero.
    const double slowest = std::max(t.loop.slowestTime(), period);
    // A decade below the corner of the slowest time, but at least two decades below Nyquist. With
    // Nyquist at 31.4, a slowest time of 20 s gives 0.005 and one of 0.1 s gives 0.314.
    const double from = std::min(0.1 / slowest, nyquist / 100);
    // The first curve sets `low` outright; a minimum with the initial 0 would stay 0, which a
    // logarithmic axis cannot start from.
    low = traced.empty() ? from : std::min(low, from);
    high = std::max(high, nyquist);
    traced.push_back(std::move(t));
  }
  const int legendTop =
      area.bottom - kMargin - static_cast<int>(traced.size()) * kLegendLines * kAxisLineHeight;
  const Rect plot{area.left + kMargin + kAxisLabelWidth, area.top + kMargin,
                  area.right - kMargin - 4, legendTop - kAxisLineHeight - 4};
  for (Traced& t : traced) {
    // All grids start at the common `low`, but each ends at its own curve's Nyquist frequency.
    t.omega = grid(low, std::min(high, t.loop.nyquist()));
    for (double w : t.omega) {
      t.plant.push_back(t.loop.plant(w));
      if (t.linear) t.open.push_back(t.loop.openLoop(w));
    }
    t.plantPhase = unwrappedDegrees(t.plant);
    if (t.linear) t.openPhase = unwrappedDegrees(t.open);
  }
  // Without a curve, `low` and `high` are still 0 and span no axis, so only the frame is drawn.
  if (!traced.empty()) {
    if (view == LoopView::Bode)
      drawBode(canvas, plot, traced, low, high);
    else
      drawNyquist(canvas, plot, traced);
  }
  for (std::size_t k = 0; k < traced.size(); ++k) {
    const int top = legendTop + static_cast<int>(k) * kLegendLines * kAxisLineHeight;
    const int width = area.right - area.left - 2 * kMargin;
    drawLabel(canvas, plantLine(traced[k]), area.left + kMargin, top, width, colourOf(k));
    drawLabel(canvas, loopLine(traced[k]), area.left + kMargin, top + kAxisLineHeight, width,
              colourOf(k));
  }
}

}  // namespace kestrion
