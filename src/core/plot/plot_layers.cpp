// The plot's optional layers: overlay, prediction, scale and cursor.
#include "plot/plot_layers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "plot/graph.h"
#include "plot/nice_ticks.h"

namespace kestrion {

namespace {

// Lighter than the current traces and apart from each other and from them.
const Rgb kRunTints[] = {
    {110, 160, 255}, {255, 160, 50}, {190, 110, 235}, {70, 200, 200},
    {240, 110, 170}, {170, 170, 60}, {160, 120, 90},  {150, 150, 150},
};
constexpr Rgb kPredictionColour{120, 0, 170};
constexpr Rgb kGridColour{222, 222, 222};
constexpr Rgb kScaleTextColour{90, 90, 90};
constexpr Rgb kCursorColour{110, 110, 110};

// Labels are darker than their traces, to stay readable on white.
Rgb darker(Rgb c) {
  return Rgb{static_cast<uint8_t>(c.r * 3 / 5), static_cast<uint8_t>(c.g * 3 / 5),
             static_cast<uint8_t>(c.b * 3 / 5)};
}

// About a line of text above a point; every canvas's default font fits.
constexpr int kLabelHeight = 16;
constexpr int kLabelWidth = 90;
// A generous width of one character of a label, to tell whether it fits.
constexpr int kCharWidth = 8;

int clampToInt(double v) {
  if (!(v > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (v >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}

// A series' Y staircase on the mapping, inside the plotting area's width;
// the x and y of the point a label goes to (the one at `labelShare` of the
// drawn ones).
struct Drawn {
  bool any = false;
  int labelX = 0, labelY = 0;
};

Drawn drawSeries(Canvas& canvas, const Graph& graph, const XMapping& map,
                 const std::vector<TraceSample>& samples, double labelShare) {
  Drawn drawn;
  // The axis spans every sample; what rounding may still put left of the
  // plotting area is left out, and so is everything from the first sample
  // beyond its right edge.
  const int size = static_cast<int>(samples.size());
  int first = 0;
  while (first < size && map.xOf(samples[first].number) < graph.rcGraph.left) ++first;
  int end = first;
  while (end < size && map.xOf(samples[end].number) <= graph.rcGraph.right) ++end;
  if (end == first) return drawn;
  int prevY = graph.yForVolts(samples[first].y);
  canvas.MoveToEx(map.xOf(samples[first].number), prevY);
  for (int i = first + 1; i < end; ++i) {
    const int x = map.xOf(samples[i].number);
    const int y = graph.yForVolts(samples[i].y);
    canvas.LineTo(x, prevY);
    canvas.LineTo(x, y);
    prevY = y;
  }
  const int at = std::min(end - 1, first + static_cast<int>(labelShare * (end - first)));
  drawn.any = true;
  drawn.labelX = map.xOf(samples[at].number);
  drawn.labelY = graph.yForVolts(samples[at].y);
  return drawn;
}

void drawLabel(Canvas& canvas, const char* text, Rgb colour, int x, int y) {
  canvas.SetTextColor(colour);
  canvas.DrawText(text, Rect{x + 2, y - kLabelHeight - 1, x + 2 + kLabelWidth, y - 1});
}

bool drawsRuns(const PlotLayers& layers) {
  return layers.overlay &&
         std::any_of(layers.runs.begin(), layers.runs.end(),
                     [](const OverlaySeries& r) { return r.visible && !r.samples.empty(); });
}

bool drawsPrediction(const PlotLayers& layers) {
  return layers.predicted && !layers.prediction.empty();
}

}  // namespace

int XMapping::xOf(double sampleNumber) const {
  return clampToInt(x0 + (sampleNumber - firstNumber) * pixelsPerSample);
}

double XMapping::numberAt(int x) const {
  return firstNumber + (x - x0) / pixelsPerSample;
}

XMapping xMappingOf(const Graph& graph) {
  if (graph.sharedAxis().valid) return graph.sharedAxis();
  // With consecutive sample numbers every step of the trace is the same
  // whole number of pixels, so this line goes through each of its points.
  XMapping map;
  const double span = static_cast<double>(graph.lastSampleNumber) - graph.firstSampleNumber;
  if (graph.points >= 2 && span > 0) {
    const double pixels = graph.iEqPt[graph.points - 1].iX - graph.iEqPt[0].iX;
    if (pixels > 0) {
      map.valid = true;
      map.x0 = graph.iEqPt[0].iX;
      map.firstNumber = graph.firstSampleNumber;
      map.pixelsPerSample = pixels / span;
    }
  }
  return map;
}

XMapping sharedAxisOf(const Graph& graph, double currentLow, double currentHigh) {
  XMapping map;
  const PlotLayers& layers = graph.layers;
  const bool runs = drawsRuns(layers), prediction = drawsPrediction(layers);
  if (!runs && !prediction) return map;
  double low = currentLow, high = currentHigh;
  // Every paint asks: the bounds are kept in locals, not through the captures.
  const auto widen = [&low, &high](const std::vector<TraceSample>& samples) {
    float first = std::numeric_limits<float>::infinity(), last = -first;
    for (const TraceSample& s : samples) {
      first = std::min(first, s.number);
      last = std::max(last, s.number);
    }
    low = std::min(low, static_cast<double>(first));
    high = std::max(high, static_cast<double>(last));
  };
  if (runs)
    for (const OverlaySeries& run : layers.runs)
      if (run.visible) widen(run.samples);
  if (prediction) widen(layers.prediction);
  if (!(high > low)) return map;
  const double perSample = (graph.rcGraph.right - graph.rcGraph.left) / (high - low);
  map.valid = true;
  map.x0 = graph.rcGraph.left;
  map.firstNumber = low;
  map.pixelsPerSample = perSample >= 1 ? std::floor(perSample) : perSample;
  return map;
}

Rgb runTint(int runNumber) {
  const int count = static_cast<int>(sizeof kRunTints / sizeof kRunTints[0]);
  return kRunTints[((runNumber % count) + count) % count];
}

void paintScale(Canvas& canvas, const Graph& graph) {
  const PlotLayers& layers = graph.layers;
  if (!layers.scale) return;
  const Rect& area = graph.rcGraph;
  const int zeroY = graph.yForVolts(0);
  const double pixelsPerVolt = zeroY - graph.yForVolts(1);
  const Pen grid{kGridColour};
  char label[32];

  const Ticks volts =
      niceTicks((zeroY - area.bottom) / pixelsPerVolt, (zeroY - area.top) / pixelsPerVolt, 12);
  for (int i = 0; i < volts.count; ++i) {
    const int y = graph.yForVolts(volts.at(i));
    canvas.SelectPen(grid);
    canvas.MoveToEx(area.left, y);
    canvas.LineTo(area.right, y);
  }

  const XMapping map = xMappingOf(graph);
  Ticks along;
  const bool seconds = layers.samplePeriodSeconds > 0;
  const double unit = seconds ? layers.samplePeriodSeconds : 1;
  if (map.valid) {
    along = niceTicks(map.numberAt(area.left) * unit, map.numberAt(area.right) * unit, 10);
    for (int i = 0; i < along.count; ++i) {
      const int x = map.xOf(along.at(i) / unit);
      canvas.SelectPen(grid);
      canvas.MoveToEx(x, area.top);
      canvas.LineTo(x, area.bottom);
    }
  }

  // Labels after every line, so that no grid line crosses one: volts above
  // their line right of the vertical axis, times below the zero line.
  canvas.SetTextColor(kScaleTextColour);
  for (int i = 0; i < volts.count; ++i) {
    const int y = graph.yForVolts(volts.at(i));
    if (y - kLabelHeight < area.top) continue;  // it would cover the frame
    formatTick(label, sizeof label, volts.at(i), volts.step, " V");
    canvas.DrawText(label, Rect{area.left + 4, y - kLabelHeight, area.left + 4 + kLabelWidth, y});
  }
  // A time label needs room left of the frame; the unit goes on the last one
  // that has it.
  const char* const unitText = seconds ? " s" : " samples";
  int lastShown = along.count - 1;
  for (; lastShown >= 0; --lastShown) {
    formatTick(label, sizeof label, along.at(lastShown), along.step, unitText);
    const int x = map.xOf(along.at(lastShown) / unit);
    if (x + 3 + kCharWidth * static_cast<int>(std::strlen(label)) <= area.right) break;
  }
  for (int i = 0; i <= lastShown; ++i) {
    const int x = map.xOf(along.at(i) / unit);
    formatTick(label, sizeof label, along.at(i), along.step, i == lastShown ? unitText : "");
    if (x == area.left) continue;  // the volts' "0 V" stands there
    canvas.DrawText(label, Rect{x + 3, zeroY + 3, x + 3 + kLabelWidth, zeroY + 3 + kLabelHeight});
  }
}

void paintOverlay(Canvas& canvas, const Graph& graph) {
  const PlotLayers& layers = graph.layers;
  const bool anyRun = drawsRuns(layers);
  const bool prediction = drawsPrediction(layers);
  if (!anyRun && !prediction) return;
  const XMapping map = xMappingOf(graph);
  if (!map.valid) return;

  // Every trace first, then the labels, so that no trace crosses a label.
  struct Label {
    char text[16];
    Rgb colour;
    Drawn at;
  };
  std::vector<Label> labels;
  if (anyRun) {
    const int visible = static_cast<int>(
        std::count_if(layers.runs.begin(), layers.runs.end(),
                      [](const OverlaySeries& r) { return r.visible && !r.samples.empty(); }));
    for (const OverlaySeries& run : layers.runs) {
      if (!run.visible || run.samples.empty()) continue;
      const Rgb tint = runTint(run.number);
      canvas.SelectPen(Pen{tint});
      // Labels spread along x so that runs settling together stay apart.
      const double share = (labels.size() + 1.0) / (visible + 2.0);
      Label label{{}, darker(tint), drawSeries(canvas, graph, map, run.samples, share)};
      std::snprintf(label.text, sizeof label.text, "#%d", run.number);
      labels.push_back(label);
    }
  }
  if (prediction) {
    canvas.SelectPen(Pen{kPredictionColour, PenStyle::Dashed});
    labels.push_back(Label{"predicted", kPredictionColour,
                           drawSeries(canvas, graph, map, layers.prediction, 0.8)});
  }
  for (const Label& label : labels)
    if (label.at.any) drawLabel(canvas, label.text, label.colour, label.at.labelX, label.at.labelY);
}

namespace {

// FNV-1a over the bytes of values, and over the samples' words.
class Fnv {
 public:
  template <class T>
  void add(const T& value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    for (std::size_t i = 0; i < sizeof value; ++i) hash_ = (hash_ ^ bytes[i]) * 1099511628211ULL;
  }
  // A word at a time: a paint hashes every run's samples.
  void add(const std::vector<TraceSample>& samples) {
    add(samples.size());
    for (const TraceSample& s : samples) {
      addWord(s.number);
      addWord(s.y);
    }
  }
  uint64_t value() const { return hash_; }

 private:
  void addWord(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    hash_ = (hash_ ^ bits) * 1099511628211ULL;
  }
  uint64_t hash_ = 14695981039346656037ULL;
};

}  // namespace

uint64_t overlayKey(const Graph& graph) {
  const PlotLayers& layers = graph.layers;
  Fnv fnv;
  fnv.add(layers.overlay);
  if (layers.overlay)
    for (const OverlaySeries& run : layers.runs) {
      fnv.add(run.number);
      fnv.add(run.visible);
      fnv.add(run.samples);
    }
  fnv.add(layers.predicted);
  if (layers.predicted) fnv.add(layers.prediction);
  const XMapping map = xMappingOf(graph);
  fnv.add(map.valid);
  fnv.add(map.x0);
  fnv.add(map.firstNumber);
  fnv.add(map.pixelsPerSample);
  for (int edge :
       {graph.rcGraph.left, graph.rcGraph.top, graph.rcGraph.right, graph.rcGraph.bottom})
    fnv.add(edge);
  return fnv.value();
}

void paintCursor(Canvas& canvas, const Graph& graph) {
  const PlotLayers& layers = graph.layers;
  const Rect& area = graph.rcGraph;
  if (!layers.cursor || layers.cursorX < area.left || layers.cursorX >= area.right) return;
  canvas.SelectPen(Pen{kCursorColour});
  canvas.MoveToEx(layers.cursorX, area.top);
  canvas.LineTo(layers.cursorX, area.bottom);
}

int sampleUnderX(const Graph& graph, int x) {
  const Rect& area = graph.rcGraph;
  if (graph.points == 0 || x < area.left || x >= area.right || x < graph.iEqPt[0].iX) return -1;
  int index = 0;
  while (index + 1 < graph.points && graph.iEqPt[index + 1].iX <= x) ++index;
  if (index == graph.points - 1) {
    const XMapping map = xMappingOf(graph);
    const double width = map.valid ? map.pixelsPerSample : 1;
    if (x >= graph.iEqPt[index].iX + std::max(1.0, width)) return -1;
  }
  return index;
}

CursorReading readCursor(const Graph& graph, const floatMeasData* store, unsigned count, int x) {
  CursorReading reading;
  const int index = sampleUnderX(graph, x);
  if (index < 0 || store == nullptr || static_cast<unsigned>(index) >= count) return reading;
  const floatMeasData& s = store[index];
  reading.valid = true;
  reading.number = s.iTime;
  reading.w = s.iW;
  reading.y = s.iAdcVal;
  reading.u = s.iDacVal;
  return reading;
}

}  // namespace kestrion
