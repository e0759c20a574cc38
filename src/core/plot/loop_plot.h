// The loop in frequency, drawn on the plot's canvas: a Bode plot (gain in dB
// above, phase in degrees below, over a logarithmic frequency axis up to the
// Nyquist frequency) of each plant model and of its open loop with the set
// it runs with, the gain and phase margins marked on the open loop and the
// relay points measured; or the Nyquist curve of each open loop with the
// critical point and its Ms circle (centre -1, radius 1/Ms).
//
// Everything is the sampled loop as the board closes it (loop_response.h);
// the margins drawn and written are loopRobustness's. Plants are solid
// lines, open loops dashed, each curve in its own colour; relay points are
// crosses (in the Nyquist view the measured plant point times the
// regulator's response there). A set without a linear law (ON-OFF, none)
// draws its plant alone, and so does a curve that says why it has no loop.
//
// Contract: no errors; curves with a period not above 0 are skipped. Draws
// within `area` only, text included. Threading: the caller's.
#pragma once

#include <string>
#include <vector>

#include "model/lag_model.h"
#include "model/rect.h"
#include "model/relay_analysis.h"
#include "model/settings.h"
#include "plot/graph.h"

namespace kestrion {

struct LoopCurve {
  std::string name;       // for the legend
  LagModel model;         // the plant
  regSettings_float set;  // the set it runs with; its Tvz gives the period
  std::vector<FrequencyPoint> relayPoints;
  // Not empty: the plant alone, and why there is no loop ("K is not a
  // number"); the set then gives only the period.
  std::string withoutLoop;
};

enum class LoopView { Bode, Nyquist };

// A page that holds either view with its legend at the canvas's default font.
constexpr Rect kLoopPage{0, 0, 820, 640};

void drawLoopPlot(Canvas& canvas, const Rect& area, const std::vector<LoopCurve>& curves,
                  LoopView view);

}  // namespace kestrion
