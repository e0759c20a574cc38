// The trace plot: pixel coordinates computed once per sample buffer, drawn on
// every paint.
#include "plot/graph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

namespace kestrion {

namespace {

struct LegendLine {
  const char* text;
  Rect rect;
  Rgb colour;
};

// Drawn in this order. "DAC reading" is blue although the DAC trace is black.
const LegendLine kLegend[] = {
    {"ADC reading", {1200, 548, 1306, 768}, {25, 200, 5}},
    {"DAC reading", {1200, 568, 1306, 768}, {25, 25, 200}},
    {"Setpoint", {1200, 588, 1306, 768}, {200, 25, 5}},
};

// The plotting area shows 24 volts over its height.
constexpr int kVoltsOverHeight = 24;

// Toward zero, as a C cast does, but defined for every input: out-of-range
// values stop at the limits and NaN becomes 0.
int32_t truncate(double v) {
  if (std::isnan(v)) return 0;
  if (v >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

void drawStaircase(Canvas& canvas, const Pen& pen, const DataPoint3* pts, int count,
                   int32_t DataPoint3::*y) {
  canvas.SelectPen(pen);
  canvas.MoveToEx(pts[0].iX, pts[0].*y);
  for (int i = 1; i < count; ++i) {
    canvas.LineTo(pts[i].iX, pts[i - 1].*y);
    canvas.LineTo(pts[i].iX, pts[i].*y);
  }
}

// Larger than any client area.
constexpr Rect kWholeClientArea{0, 0, std::numeric_limits<int16_t>::max(),
                                std::numeric_limits<int16_t>::max()};

// The pixels of staircases, gathered as the rows they cover in each band of
// the plot's columns.
class TraceCoverage {
 public:
  explicit TraceCoverage(const Rect& plot) : plot_(plot) {
    for (int b = 0; b < Graph::kChangedBands; ++b) {
      top_[b] = std::numeric_limits<long long>::max();
      bottom_[b] = std::numeric_limits<long long>::min();
    }
  }

  // The three staircases drawStaircase draws through `pts`.
  void addTraces(const DataPoint3* pts, int count) {
    for (int32_t DataPoint3::*y : {&DataPoint3::iW, &DataPoint3::iADC, &DataPoint3::iDAC})
      for (int i = 1; i < count; ++i) {
        add(pts[i - 1].iX, pts[i].iX, pts[i - 1].*y, pts[i - 1].*y);
        add(pts[i].iX, pts[i].iX, pts[i - 1].*y, pts[i].*y);
      }
  }

  bool outside() const { return outside_; }

  // All of the plot.
  void addPlot() { add(plot_.left, plot_.right - 1, plot_.top, plot_.bottom - 1); }

  // The line between two points, their ends included.
  void add(long long x0, long long x1, long long y0, long long y1) {
    const long long left = std::min(x0, x1), right = std::max(x0, x1) + 1;
    const long long top = std::min(y0, y1), bottom = std::max(y0, y1) + 1;
    if (left < plot_.left || right > plot_.right || top < plot_.top || bottom > plot_.bottom) {
      outside_ = true;
      return;
    }
    for (int b = bandOf(left); b <= bandOf(right - 1); ++b) {
      top_[b] = std::min(top_[b], top);
      bottom_[b] = std::max(bottom_[b], bottom);
    }
  }

  // The rectangles, into `out` (kChangedBands of them at most); their count.
  int rectangles(Rect* out) const {
    if (outside_) {
      out[0] = kWholeClientArea;
      return 1;
    }
    int count = 0;
    for (int b = 0; b < Graph::kChangedBands; ++b)
      if (top_[b] < bottom_[b])
        out[count++] = Rect{bandLeft(b), static_cast<int>(top_[b]), bandLeft(b + 1),
                            static_cast<int>(bottom_[b])};
    return count;
  }

 private:
  int bandLeft(int b) const {
    return plot_.left + (plot_.right - plot_.left) * b / Graph::kChangedBands;
  }

  // The band holding column x: the last one that starts at x or before.
  int bandOf(long long x) const {
    const long long width = plot_.right - plot_.left;
    return static_cast<int>(((x - plot_.left + 1) * Graph::kChangedBands - 1) / width);
  }

  Rect plot_;
  bool outside_ = false;
  long long top_[Graph::kChangedBands];
  long long bottom_[Graph::kChangedBands];
};

// What a layer's paint touches, gathered as a coverage: every line with its
// ends, every text's whole rectangle, a rectangle all of it.
class CoverageCanvas final : public Canvas {
 public:
  explicit CoverageCanvas(TraceCoverage& coverage) : coverage_(coverage) {}
  void Rectangle(const Rect& r) override {
    coverage_.add(r.left, r.right - 1, r.top, r.bottom - 1);
  }
  void SelectPen(const Pen&) override {}
  void MoveToEx(int x, int y) override {
    x_ = x;
    y_ = y;
  }
  void LineTo(int x, int y) override {
    coverage_.add(x_, x, y_, y);
    MoveToEx(x, y);
  }
  void SetTextColor(Rgb) override {}
  void DrawText(const char*, const Rect& r) override {
    coverage_.add(r.left, r.right - 1, r.top, r.bottom - 1);
  }

 private:
  TraceCoverage& coverage_;
  int x_ = 0, y_ = 0;
};

}  // namespace

void Canvas::DrawOverlay(const Graph& graph, uint64_t) {
  paintOverlay(*this, graph);
}

void Graph::GraphOnCreate() {
  hPenW = Pen{{255, 25, 5}};
  hPenADC = Pen{{25, 255, 5}};
  hPenDAC = Pen{{0, 0, 0}};
  hPenBlack = Pen{{25, 55, 200}};  // named for the axes it draws; it is blue
  rcBckgnd = Rect{280, 80, 1306, 608};
  rcGraph = Rect{290, 90, 1296, 598};
  drawn = rcBckgnd;
}

void Graph::GraphOnPaint(Canvas& canvas) {
  canvas.Rectangle(rcBckgnd);
  paintLegend(canvas);
  GraphPaint(canvas);
}

void Graph::paintLegend(Canvas& canvas) const {
  for (const LegendLine& line : kLegend) {
    canvas.SetTextColor(line.colour);
    canvas.DrawText(line.text, line.rect);
  }
}

void Graph::GraphPaint(Canvas& canvas) {
  const int zeroLine = (rcGraph.top + rcGraph.bottom) / 2;
  if (layers.scale) {
    paintScale(canvas, *this);
    paintLegend(canvas);  // again, over the grid lines
  }
  canvas.SelectPen(hPenBlack);
  canvas.MoveToEx(rcGraph.left, rcGraph.top);
  canvas.LineTo(rcGraph.left, rcGraph.bottom);
  canvas.MoveToEx(rcGraph.left, zeroLine);
  canvas.LineTo(rcGraph.right, zeroLine);
  canvas.MoveToEx(rcGraph.left, zeroLine);
  if (layers.overlay || layers.predicted) canvas.DrawOverlay(*this, overlayKey(*this));
  if (points != 0) {
    // The DAC trace last, so that it lies on top.
    drawStaircase(canvas, hPenW, iEqPt, points, &DataPoint3::iW);
    drawStaircase(canvas, hPenADC, iEqPt, points, &DataPoint3::iADC);
    drawStaircase(canvas, hPenDAC, iEqPt, points, &DataPoint3::iDAC);
  }
  paintCursor(canvas, *this);
}

void Graph::LoadData(const floatMeasData* aFltMeasData, unsigned aNumMeasPoints) {
  TraceCoverage coverage(rcBckgnd);
  coverage.addTraces(iEqPt, points);
  // Earlier runs and the prediction follow the x mapping, which every buffer
  // moves: what they cover before and after changes, and no more.
  CoverageCanvas series(coverage);
  const bool overlaid = layers.overlay || layers.predicted;
  if (overlaid) paintOverlay(series, *this);
  replacePoints(aFltMeasData, aNumMeasPoints);
  coverage.addTraces(iEqPt, points);
  if (overlaid) paintOverlay(series, *this);
  // The scale's seconds move with the mapping too, and the cursor's
  // read-out is the sample under it: with either on, all of the plot.
  if (layers.scale || layers.cursor) coverage.addPlot();
  changedCount = coverage.rectangles(changed);
  TraceCoverage now(rcBckgnd);
  now.addTraces(iEqPt, points);
  drawn = now.outside() ? kWholeClientArea : rcBckgnd;
}

void Graph::replacePoints(const floatMeasData* aFltMeasData, unsigned aNumMeasPoints) {
  GraphOnClose();
  if (aFltMeasData == nullptr || aNumMeasPoints == 0 ||
      aNumMeasPoints > static_cast<unsigned>(std::numeric_limits<int>::max()))
    return;
  const std::size_t n = aNumMeasPoints;
  auto* pts = static_cast<DataPoint3*>(std::calloc(n, sizeof(DataPoint3)));
  std::unique_ptr<int32_t[]> steps(new (std::nothrow) int32_t[n]);
  if (pts == nullptr || steps == nullptr) {
    std::free(pts);
    return;
  }

  // The span of sample numbers, and each sample's step from the one before.
  int32_t leftmost = truncate(aFltMeasData[0].iTime);
  int32_t rightmost = leftmost;
  steps[0] = 0;
  for (std::size_t i = 1; i < n; ++i) {
    const double t = aFltMeasData[i].iTime;
    if (t > rightmost)
      rightmost = truncate(t);
    else if (t < leftmost)
      leftmost = truncate(t);
    steps[i] = truncate(t - aFltMeasData[i - 1].iTime);
  }
  const double span = static_cast<double>(rightmost) - leftmost;
  const double div = span == 0 ? 0.0 : (rcGraph.right - rcGraph.left) / span;

  pts[0].iX = rcGraph.left;
  for (std::size_t i = 0; i < n; ++i) {
    // Each x builds on the truncated x before it, so dropped fractions add up.
    if (i > 0) pts[i].iX = truncate(steps[i] * div + pts[i - 1].iX);
    pts[i].iW = yForVolts(aFltMeasData[i].iW);
    pts[i].iADC = yForVolts(aFltMeasData[i].iAdcVal);
    pts[i].iDAC = yForVolts(aFltMeasData[i].iDacVal);
  }
  iEqPt = pts;
  points = static_cast<int>(n);
  firstSampleNumber = aFltMeasData[0].iTime;
  lastSampleNumber = aFltMeasData[n - 1].iTime;
}

int32_t Graph::yForVolts(double volts) const {
  const double zeroLine = (rcGraph.top + rcGraph.bottom) / 2;
  const double pixelsPerVolt = (rcGraph.bottom - rcGraph.top) / kVoltsOverHeight;
  return truncate(zeroLine - volts * pixelsPerVolt);
}

void Graph::GraphOnClose() {
  std::free(iEqPt);
  iEqPt = nullptr;
  points = 0;
  firstSampleNumber = 0;
  lastSampleNumber = 0;
}

}  // namespace kestrion
