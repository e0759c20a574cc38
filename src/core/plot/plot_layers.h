// The plot's optional layers, drawn with the same calls as the plot itself:
// earlier runs' Y traces beneath the current traces, a predicted response
// drawn dashed, a scale (grid lines and labels in volts and seconds or
// samples), and a cursor line with the sample under it.
//
// Contract:
// - Every layer is off at start; a layer that is off issues no drawing call,
//   so the plot with all of them off is the plain plot, call for call.
// - While earlier runs or a prediction are drawn, they and the current trace
//   share one time axis (sample number to x) spanning all their sample
//   numbers, so runs of different lengths line up by sample number and a
//   measurement still coming leaves them in place. Otherwise the current
//   trace's own x mapping is the plot's.
// - UI thread only, like the plot.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrion {

class Canvas;
class Graph;

// One sample in volts, at its sample number.
struct TraceSample {
  float number;
  float w;
  float y;
  float u;
};

// An earlier run's samples, labelled with its run number on the plot.
struct OverlaySeries {
  int number = 0;
  bool visible = true;
  std::vector<TraceSample> samples;
};

struct PlotLayers {
  // Earlier runs' Y traces, each in its run number's tint.
  bool overlay = false;
  std::vector<OverlaySeries> runs;
  // A predicted Y response, dashed.
  bool predicted = false;
  std::vector<TraceSample> prediction;
  // Grid and labels. Seconds on the horizontal axis when the sampling period
  // is known (> 0), else sample numbers.
  bool scale = false;
  double samplePeriodSeconds = 0;
  // A thin vertical line at cursorX while the mouse is over the plot.
  bool cursor = false;
  int cursorX = 0;
};

// Sample number to x, as the current trace places its points.
struct XMapping {
  bool valid = false;
  double x0 = 0;
  double firstNumber = 0;
  double pixelsPerSample = 0;
  int xOf(double sampleNumber) const;
  double numberAt(int x) const;
  bool operator==(const XMapping& o) const {
    return valid == o.valid && x0 == o.x0 && firstNumber == o.firstNumber &&
           pixelsPerSample == o.pixelsPerSample;
  }
};
// The plot's mapping: the shared axis while there is one, else the current
// trace's own.
XMapping xMappingOf(const Graph& graph);
// The axis shared by the current trace, whose sample numbers span
// [currentLow, currentHigh] (low above high: no trace), and the earlier runs
// and the prediction the layers draw: their whole span across the plotting
// area's width, a whole number of pixels a sample when that is one or more,
// as the current trace steps alone. Invalid when that layer draws nothing or
// the span is empty.
XMapping sharedAxisOf(const Graph& graph, double currentLow, double currentHigh);

// The tint of an earlier run's trace, by run number (eight tints, in turn).
struct Rgb;
Rgb runTint(int runNumber);

// What the layers draw, each called by the plot's paint in its place.
void paintScale(Canvas& canvas, const Graph& graph);
void paintOverlay(Canvas& canvas, const Graph& graph);
// Names what paintOverlay draws: equal keys, equal drawing (a hash of the
// series, their switches, the x mapping and the plot's rectangle).
uint64_t overlayKey(const Graph& graph);
void paintCursor(Canvas& canvas, const Graph& graph);

// The index of the point whose step holds at x (the last point at or left of
// x), or -1 when x is outside the plotting area, left of the first point or
// more than a sample's width right of the last.
int sampleUnderX(const Graph& graph, int x);

// The store's sample under x, for the cursor's read-out (the plot's points
// are the store's records, one for one, as LoadData made them).
struct CursorReading {
  bool valid = false;
  float number = 0;  // sample number; t = number x T
  float w = 0, y = 0, u = 0;
};
struct floatMeasData;
CursorReading readCursor(const Graph& graph, const floatMeasData* store, unsigned count, int x);

}  // namespace kestrion
