// The margins of a Bode drawing as a canvas painted them, read back from its
// pixels, against where the robustness figures put them on the scale that
// the drawing's own labels give: the phase-margin bar stands at the
// crossover, from -180 degrees up by the phase margin; the gain-margin bar
// hangs from 0 dB down by the gain margin.
//
// The bars are the only lines two pixels wide in the curve's colour: a thin
// curve never fills the same rows in two neighbouring columns.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "common/board_loop.h"
#include "model/loop_response.h"
#include "plot/graph.h"
#include "plot/loop_plot.h"

namespace kestrion::test {

// The first curve's colour in the loop views.
constexpr Rgb kFirstCurve{0, 90, 200};

// Passes every call on, and keeps each text's rectangle.
struct TextSpy : Canvas {
  explicit TextSpy(Canvas& to) : inner(to) {}
  void Rectangle(const Rect& r) override { inner.Rectangle(r); }
  void SelectPen(const Pen& p) override { inner.SelectPen(p); }
  void MoveToEx(int x, int y) override { inner.MoveToEx(x, y); }
  void LineTo(int x, int y) override { inner.LineTo(x, y); }
  void SetTextColor(Rgb c) override { inner.SetTextColor(c); }
  void DrawText(const char* text, const Rect& r) override {
    texts[text] = r;
    inner.DrawText(text, r);
  }
  // A label's centre: a scale label is centred on its grid line.
  double row(const std::string& label) const {
    const Rect& r = texts.at(label);
    return (r.top + r.bottom) / 2.0;
  }
  double column(const std::string& label) const {
    const Rect& r = texts.at(label);
    return (r.left + r.right) / 2.0;
  }
  Canvas& inner;
  std::map<std::string, Rect> texts;
};

struct Bar {
  int x = -1, top = 0, bottom = -1;  // rows top..bottom
  int length() const { return bottom - top; }
};

// The longest run of `colour` between rows `from` and `to` that fills the
// same rows (give or take one) in two neighbouring columns.
inline Bar widestBar(int width, const std::function<Rgb(int, int)>& pixel, Rgb colour, int from,
                     int to) {
  const auto longestRun = [&](int x) {
    Bar best, run;
    for (int y = from; y <= to; ++y) {
      if (!(pixel(x, y) == colour)) continue;
      if (run.x == x && run.bottom == y - 1) {
        run.bottom = y;
      } else {
        run = Bar{x, y, y};
      }
      if (run.length() > best.length()) best = run;
    }
    return best;
  };
  Bar best;
  Bar left = longestRun(0);
  for (int x = 1; x < width; ++x) {
    const Bar right = longestRun(x);
    if (left.x >= 0 && right.x >= 0 && std::abs(left.top - right.top) <= 1 &&
        std::abs(left.bottom - right.bottom) <= 1 && left.length() > best.length())
      best = left;
    left = right;
  }
  return best;
}

// Draws the board's loop in the Bode view on `canvas`, whose pixels
// `pixel` reads afterwards (`flush` ends the painting first), and checks
// both bars against the robustness figures.
inline void expectMarginsAtTheirFigures(Canvas& canvas, const std::function<void()>& flush,
                                        const std::function<Rgb(int, int)>& pixel) {
  const LoopCurve curve = boardLoopCurve();
  const Robustness r = *loopRobustness(curve.model, curve.set);
  ASSERT_TRUE(r.crossover && r.phaseMarginDeg && r.gainMarginDb);
  TextSpy spy(canvas);
  drawLoopPlot(spy, kLoopPage, {curve}, LoopView::Bode);
  flush();

  // The scales, from the labels.
  const double x1 = spy.column("1"), x10 = spy.column("10");
  const double zeroDb = spy.row("0 dB"), pxPerDb = (spy.row("-20 dB") - zeroDb) / 20;
  const double minus100 = spy.row("-100\u00b0"),
               pxPerDeg = (spy.row("-200\u00b0") - minus100) / 100;
  const double minus180 = minus100 + 80 * pxPerDeg;

  const int split = static_cast<int>(std::lround((spy.row("-80 dB") + spy.row("0\u00b0")) / 2));
  const Bar pm = widestBar(kLoopPage.right, pixel, kFirstCurve, split, kLoopPage.bottom - 1);
  ASSERT_GE(pm.x, 0) << "no phase-margin bar";
  EXPECT_NEAR(pm.x + 0.5, x1 + std::log10(*r.crossover) * (x10 - x1), 2.0)
      << "at the crossover, " << *r.crossover << " rad/s";
  EXPECT_NEAR(pm.bottom, minus180, 2.0) << "from -180 degrees";
  EXPECT_NEAR(pm.length(), *r.phaseMarginDeg * pxPerDeg, 2.0) << "PM " << *r.phaseMarginDeg;

  const Bar gm = widestBar(kLoopPage.right, pixel, kFirstCurve, 0, split);
  ASSERT_GE(gm.x, 0) << "no gain-margin bar";
  EXPECT_NEAR(gm.top, zeroDb, 2.0) << "from 0 dB";
  EXPECT_NEAR(gm.length(), *r.gainMarginDb * pxPerDb, 2.0) << "GM " << *r.gainMarginDb;
}

}  // namespace kestrion::test
