// Trace plot: the measurement store scaled to pixels and drawn as three
// zero-order-hold staircases (setpoint, ADC, DAC) over a white background with
// axes and a legend, all at fixed client coordinates.
//
// Contract: UI thread only. A failed allocation leaves the plot empty. The
// points are computed once per sample buffer, and again when the layers move
// the time axis (followLayers); a paint only draws them.
// GraphOnCreate, GraphOnPaint, GraphOnClose, GraphPaint, rcBckgnd and rcGraph
// keep the names of the board interface's window layer.
#pragma once

#include <cstdint>

#include "model/board_records.h"
#include "model/rect.h"
#include "plot/plot_layers.h"

namespace kestrion {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

enum class PenStyle : uint8_t { Solid, Dashed };

// A pen; the plot's own pens are solid and one pixel wide.
struct Pen {
  Rgb colour;
  PenStyle style = PenStyle::Solid;
  int width = 1;
  bool operator==(const Pen& o) const {
    return colour == o.colour && style == o.style && width == o.width;
  }
};

class Graph;

// What the plot draws on; one paint is a sequence of these calls.
class Canvas {
 public:
  // The rectangle with the default pen and brush: black frame, white fill.
  virtual void Rectangle(const Rect& r) = 0;
  virtual void SelectPen(const Pen& pen) = 0;
  virtual void MoveToEx(int x, int y) = 0;
  // A line from the current position; (x, y) becomes the current position.
  virtual void LineTo(int x, int y) = 0;
  virtual void SetTextColor(Rgb colour) = 0;
  // One line of UTF-8 text from the rectangle's top-left corner, default font,
  // opaque white background.
  virtual void DrawText(const char* text, const Rect& r) = 0;
  // The earlier runs and the prediction (paintOverlay); `key` names what
  // they draw (overlayKey). A canvas that keeps this layer as an image may
  // draw the image kept for the same key instead, with the same pixels. By
  // default the layer is drawn with the calls above.
  virtual void DrawOverlay(const Graph& graph, uint64_t key);

 protected:
  ~Canvas() = default;
};

struct DataPoint3 {
  int32_t iX;
  int32_t iW;
  int32_t iADC;
  int32_t iDAC;
};

class Graph {
 public:
  Graph() = default;
  ~Graph() { GraphOnClose(); }
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;

  void GraphOnCreate();
  // Background, legend, then GraphPaint.
  void GraphOnPaint(Canvas& canvas);
  // Axes and traces, with the layers that are on: the scale beneath the
  // axes, earlier runs and the prediction beneath the traces, the cursor on
  // top. With every layer off it draws exactly the axes and the traces.
  // It follows the layers first (followLayers).
  void GraphPaint(Canvas& canvas);
  // Replaces the points by the store scaled to pixels. When all samples carry
  // the same sample number there is no span to divide: every point is at x 290.
  // Sets `changed` to where a paint after it can differ from one before it.
  void LoadData(const floatMeasData* aFltMeasData, unsigned aNumMeasPoints);
  // Puts the points on the time axis the layers give now (sharedAxis); call
  // after changing the earlier runs or the prediction, before repainting.
  void followLayers();
  // While earlier runs or a prediction are drawn, the current trace shares
  // one time axis with them, spanning all their sample numbers: a
  // measurement still coming grows along it instead of stretching, so the
  // earlier runs stay where they are from one buffer to the next. Invalid
  // while that layer draws nothing: the current trace then spans the
  // plotting area on its own.
  const XMapping& sharedAxis() const { return sharedAxis_; }
  void GraphOnClose();
  // The pixel row of a value in volts, as the traces place theirs.
  int32_t yForVolts(double volts) const;

  DataPoint3* iEqPt = nullptr;
  int points = 0;

  // Where the last LoadData changed the plot: the rows the traces' steps,
  // old and new, cover in each band of columns, in changedCount rectangles
  // (right and bottom excluded), leaving out the steps before the first
  // point that moved. Everything else the plot draws stays as it was, so
  // repainting these alone gives the pixels of a whole repaint. When the
  // buffer moves the shared axis, earlier runs and the prediction add what
  // they cover before and after, and the scale makes them all of the plot;
  // the cursor always does; anything drawn outside the plot's background
  // makes them one rectangle, all of the client area.
  static constexpr int kChangedBands = 16;
  Rect changed[kChangedBands] = {};
  int changedCount = 0;
  // What a paint of the plot can touch: its background rectangle, or all of
  // the client area while a trace leaves it.
  Rect drawn{};

  Pen hPenW{}, hPenADC{}, hPenDAC{}, hPenBlack{};
  Rect rcBckgnd{}, rcGraph{};

  // Sample numbers of the first and the last point, for the layers that
  // place other series on the same x mapping.
  float firstSampleNumber = 0;
  float lastSampleNumber = 0;
  // Optional layers, all off at start.
  PlotLayers layers;

 private:
  void paintLegend(Canvas& canvas) const;
  // On `axis`, the shared axis the new points give (invalid for none).
  void replacePoints(const floatMeasData* aFltMeasData, unsigned aNumMeasPoints,
                     const XMapping& axis);
  // The points' x from their sample numbers, on the axis in force.
  void placeColumns();
  bool leavesThePlot() const;

  // Each point's sample number, for placing it again on another axis.
  float* numbers_ = nullptr;
  XMapping sharedAxis_;
};

}  // namespace kestrion
