// The loop views as drawn: the margins marked are the robustness figures,
// placed on the scale the labels give; the relay point sits at its gain;
// the Ms circle has radius 1/Ms about the critical point.
#include "plot/loop_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "common/board_loop.h"
#include "model/loop_response.h"
#include "model/metrics_text.h"

namespace kestrion {
namespace {

struct Segment {
  Pen pen;
  int x0, y0, x1, y1;
};

// Lines with the pen they were drawn with, and texts by their top.
struct Recorder : Canvas {
  void Rectangle(const Rect&) override {}
  void SelectPen(const Pen& p) override { pen = p; }
  void MoveToEx(int x, int y) override { at = {x, y}; }
  void LineTo(int x, int y) override {
    segments.push_back({pen, at.first, at.second, x, y});
    at = {x, y};
  }
  void SetTextColor(Rgb) override {}
  void DrawText(const char* text, const Rect& r) override { texts[text] = r; }

  // The pixel row a scale label's line stands at.
  int rowOf(const std::string& label) const {
    const Rect& r = texts.at(label);
    return (r.top + r.bottom) / 2;
  }
  bool hasTextStartingWith(const std::string& prefix) const {
    for (const auto& [t, r] : texts)
      if (t.rfind(prefix, 0) == 0) return true;
    return false;
  }
  std::vector<Segment> thick() const {
    std::vector<Segment> out;
    for (const Segment& s : segments)
      if (s.pen.width == 2) out.push_back(s);
    return out;
  }

  Pen pen{};
  std::pair<int, int> at;
  std::vector<Segment> segments;
  std::map<std::string, Rect> texts;
};

const LagModel kPlant = test::boardLoopCurve().model;

regSettings_float psd() {
  return test::boardLoopCurve().set;
}

TEST(LoopPlot, BodeMarksTheRobustnessFiguresOnTheScale) {
  const Robustness r = *loopRobustness(kPlant, psd());
  ASSERT_TRUE(r.gainMarginDb && r.phaseMarginDeg);
  Recorder c;
  drawLoopPlot(c, kLoopPage, {{"run", kPlant, psd(), {}, {}}}, LoopView::Bode);

  char gm[32], pm[32];
  std::snprintf(gm, sizeof gm, "GM %.1f dB", *r.gainMarginDb);
  std::snprintf(pm, sizeof pm, "PM %.0f\u00b0", *r.phaseMarginDeg);
  ASSERT_TRUE(c.texts.count(gm)) << gm;
  ASSERT_TRUE(c.texts.count(pm)) << pm;
  EXPECT_TRUE(
      c.hasTextStartingWith("    open loop with K 3, Ti 0.5, Td 0.125: " + robustnessText(r)));

  // The two margin bars are the thick vertical lines: the gain margin's
  // starts at 0 dB and is GM long on the dB scale, the phase margin's
  // starts at -180 degrees and is PM long on the degree scale.
  const double pxPerDb = (c.rowOf("-20 dB") - c.rowOf("0 dB")) / 20.0;
  const double pxPerDeg = (c.rowOf("-200\u00b0") - c.rowOf("-100\u00b0")) / 100.0;
  bool gmBar = false, pmBar = false;
  for (const Segment& s : c.thick()) {
    if (s.x0 != s.x1) continue;
    if (std::abs(s.y0 - c.rowOf("0 dB")) <= 1)
      gmBar = std::abs((s.y1 - s.y0) - *r.gainMarginDb * pxPerDb) <= 1.5;
    else
      pmBar = std::abs((s.y0 - s.y1) - *r.phaseMarginDeg * pxPerDeg) <= 1.5;
  }
  EXPECT_TRUE(gmBar);
  EXPECT_TRUE(pmBar);
}

TEST(LoopPlot, ARelayPointIsACrossAtItsGain) {
  const double gain = 0.1;  // -20 dB
  Recorder c;
  drawLoopPlot(c, kLoopPage, {{"run", kPlant, psd(), {{10.0, gain, -150}}, {}}}, LoopView::Bode);
  // The cross's first stroke runs corner to corner through its centre.
  const std::vector<Segment> thick = c.thick();
  ASSERT_FALSE(thick.empty());
  bool found = false;
  for (const Segment& s : thick)
    found = found || std::abs((s.y0 + s.y1) / 2 - c.rowOf("-20 dB")) <= 1;
  EXPECT_TRUE(found);
}

TEST(LoopPlot, NyquistDrawsTheMsCircleAboutMinusOne) {
  const Robustness r = *loopRobustness(kPlant, psd());
  Recorder c;
  drawLoopPlot(c, kLoopPage, {{"run", kPlant, psd(), {}, {}}}, LoopView::Nyquist);
  // The critical point's cross (black, thick) and the circle (dashed).
  int cx = 0, cy = 0;
  for (const Segment& s : c.thick())
    if (s.pen.colour == Rgb{0, 0, 0} && s.y1 > s.y0) {
      cx = (s.x0 + s.x1) / 2;
      cy = (s.y0 + s.y1) / 2;
    }
  const Rect& minus1 = c.texts.at("-1.0");
  const Rect& zero = c.texts.at("0");
  const double pxPerUnit = ((zero.left + zero.right) - (minus1.left + minus1.right)) / 2.0;
  EXPECT_NEAR(cx, (minus1.left + minus1.right) / 2, 1);
  int points = 0;
  for (const Segment& s : c.segments) {
    if (s.pen.style != PenStyle::Dashed) continue;
    ++points;
    EXPECT_NEAR(std::hypot(s.x1 - cx, s.y1 - cy), pxPerUnit / r.ms, 1.5);
  }
  EXPECT_GT(points, 0);
}

// A set without a linear law, or a curve that says why it has no loop (a
// PSD set the form could not read): the plant alone, the reason in the
// legend, no margins.
TEST(LoopPlot, ACurveWithoutALoopDrawsThePlantAlone) {
  regSettings_float onOff = psd();
  onOff.iRegul = REGUL_ONOFF;
  const struct {
    regSettings_float set;
    const char* withoutLoop;
    const char* legend;
  } cases[] = {
      {onOff, "", "    no linear law: the plant alone"},
      {psd(), "K is not a number", "    K is not a number: the plant alone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legend);
    Recorder r;
    drawLoopPlot(r, kLoopPage, {{"run", kPlant, c.set, {}, c.withoutLoop}}, LoopView::Bode);
    EXPECT_TRUE(r.texts.count(c.legend));
    EXPECT_FALSE(r.hasTextStartingWith("PM "));
    EXPECT_FALSE(r.hasTextStartingWith("GM "));
    // No open loop: nothing in the curve's colour is dashed.
    for (const Segment& s : r.segments)
      EXPECT_FALSE(s.pen.style == PenStyle::Dashed && (s.pen.colour == Rgb{0, 90, 200}));
  }
}

}  // namespace
}  // namespace kestrion
