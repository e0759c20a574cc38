// The trace plot: pixel coordinates computed once per sample buffer, drawn on
// every paint.
#include "plot/graph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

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

// The lowest and highest of `count` sample numbers; low above high for none.
struct NumberSpan {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
};
template <class NumberOf>
NumberSpan spanOf(std::size_t count, NumberOf numberOf) {
  NumberSpan span;
  for (std::size_t i = 0; i < count; ++i) {
    const double n = numberOf(i);
    span.low = std::min(span.low, n);
    span.high = std::max(span.high, n);
  }
  return span;
}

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
  followLayers();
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
  const XMapping before = xMappingOf(*this);
  // Earlier runs and the prediction lie on the shared axis: they change
  // only when the new samples move it, and then what they cover before and
  // after joins the change.
  CoverageCanvas series(coverage);
  const bool overlaid = layers.overlay || layers.predicted;
  const NumberSpan span = spanOf(aFltMeasData != nullptr ? aNumMeasPoints : 0,
                                 [&](std::size_t i) { return aFltMeasData[i].iTime; });
  const XMapping axis = sharedAxisOf(*this, span.low, span.high);
  const bool axisMoves = !(axis == sharedAxis_);
  if (overlaid && axisMoves) paintOverlay(series, *this);

  DataPoint3* const old = iEqPt;
  const int oldCount = points;
  iEqPt = nullptr;  // kept until the new points are compared with it
  replacePoints(aFltMeasData, aNumMeasPoints, axis);
  // A step is drawn from the point before it: the steps up to the first
  // point that moved are drawn as they were.
  int same = 0;
  while (same < oldCount && same < points && old[same].iX == iEqPt[same].iX &&
         old[same].iW == iEqPt[same].iW && old[same].iADC == iEqPt[same].iADC &&
         old[same].iDAC == iEqPt[same].iDAC)
    ++same;
  const int from = same > 0 ? same - 1 : 0;
  if (oldCount > from) coverage.addTraces(old + from, oldCount - from);
  if (points > from) coverage.addTraces(iEqPt + from, points - from);
  std::free(old);
  if (overlaid && axisMoves) paintOverlay(series, *this);
  // The scale's seconds move with the mapping, and the cursor's read-out is
  // the sample under it: with either on, all of the plot.
  if (layers.cursor || (layers.scale && !(xMappingOf(*this) == before))) coverage.addPlot();
  changedCount = coverage.rectangles(changed);
  drawn = leavesThePlot() ? kWholeClientArea : rcBckgnd;
}

void Graph::followLayers() {
  const NumberSpan span =
      spanOf(static_cast<std::size_t>(points), [this](std::size_t i) { return numbers_[i]; });
  const XMapping axis = sharedAxisOf(*this, span.low, span.high);
  if (axis == sharedAxis_) return;
  sharedAxis_ = axis;
  placeColumns();
  drawn = leavesThePlot() ? kWholeClientArea : rcBckgnd;
}

bool Graph::leavesThePlot() const {
  TraceCoverage now(rcBckgnd);
  now.addTraces(iEqPt, points);
  return now.outside();
}

void Graph::replacePoints(const floatMeasData* aFltMeasData, unsigned aNumMeasPoints,
                          const XMapping& axis) {
  GraphOnClose();
  if (aFltMeasData == nullptr || aNumMeasPoints == 0 ||
      aNumMeasPoints > static_cast<unsigned>(std::numeric_limits<int>::max()))
    return;
  const std::size_t n = aNumMeasPoints;
  auto* pts = static_cast<DataPoint3*>(std::calloc(n, sizeof(DataPoint3)));
  auto* numbers = static_cast<float*>(std::calloc(n, sizeof(float)));
  if (pts == nullptr || numbers == nullptr) {
    std::free(pts);
    std::free(numbers);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    numbers[i] = aFltMeasData[i].iTime;
    pts[i].iW = yForVolts(aFltMeasData[i].iW);
    pts[i].iADC = yForVolts(aFltMeasData[i].iAdcVal);
    pts[i].iDAC = yForVolts(aFltMeasData[i].iDacVal);
  }
  iEqPt = pts;
  numbers_ = numbers;
  points = static_cast<int>(n);
  firstSampleNumber = aFltMeasData[0].iTime;
  lastSampleNumber = aFltMeasData[n - 1].iTime;
  sharedAxis_ = axis;
  placeColumns();
}

void Graph::placeColumns() {
  if (points == 0) return;
  if (sharedAxis_.valid) {
    for (int i = 0; i < points; ++i) iEqPt[i].iX = sharedAxis_.xOf(numbers_[i]);
    return;
  }
  // The span of sample numbers, and each sample's step from the one before.
  int32_t leftmost = truncate(numbers_[0]);
  int32_t rightmost = leftmost;
  for (int i = 1; i < points; ++i) {
    const double t = numbers_[i];
    if (t > rightmost)
      rightmost = truncate(t);
    else if (t < leftmost)
      leftmost = truncate(t);
  }
  const double span = static_cast<double>(rightmost) - leftmost;
  const double div = span == 0 ? 0.0 : (rcGraph.right - rcGraph.left) / span;

  iEqPt[0].iX = rcGraph.left;
  // Each x builds on the truncated x before it, so dropped fractions add up.
  for (int i = 1; i < points; ++i) {
    const int32_t step = truncate(static_cast<double>(numbers_[i]) - numbers_[i - 1]);
    iEqPt[i].iX = truncate(step * div + iEqPt[i - 1].iX);
  }
}

int32_t Graph::yForVolts(double volts) const {
  const double zeroLine = (rcGraph.top + rcGraph.bottom) / 2;
  const double pixelsPerVolt = (rcGraph.bottom - rcGraph.top) / kVoltsOverHeight;
  return truncate(zeroLine - volts * pixelsPerVolt);
}

void Graph::GraphOnClose() {
  std::free(iEqPt);
  iEqPt = nullptr;
  std::free(numbers_);
  numbers_ = nullptr;
  sharedAxis_ = XMapping{};
  points = 0;
  firstSampleNumber = 0;
  lastSampleNumber = 0;
}

}  // namespace kestrion
