// A measurement arriving under earlier runs, as the window paints it: the
// sample buffers of one 255-sample step as they are posted a few samples
// apart (the window paints new samples at most every 100 ms, about every
// fourth sample), and seven earlier runs of the same step for the overlay.
//
// Contract: made by the emulated board before the timed loop, like the
// other fixtures; `paintMeasurement` leaves the plot with the last buffer.
#pragma once

#include <functional>
#include <vector>

#include "link/protocol.h"
#include "model/measurement_store.h"
#include "plot/graph.h"

namespace kestrion::bench {

struct MeasurementScene {
  std::vector<std::vector<MeasData>> buffers;  // 4, 8, ... 252, then 255 samples
  std::vector<OverlaySeries> earlierRuns;      // seven, numbered 1 to 7
};
MeasurementScene measurementScene();

// Loads each buffer into the plot in turn and paints what it changed, by
// `paint` with the changed rectangles.
void paintMeasurement(const MeasurementScene& scene, MeasurementStore& store, Graph& graph,
                      const std::function<void(const Rect* changed, int count)>& paint);

}  // namespace kestrion::bench
