// What the overlay's tests draw: a step measurement of `count` samples (W 5 V,
// Y rising to 5 V, U falling from 8 V), and earlier runs of 200 samples,
// numbered from 1, each settling at its number in volts.
#pragma once

#include <cmath>
#include <vector>

#include "model/board_records.h"
#include "plot/graph.h"

namespace kestrion::test {

inline std::vector<floatMeasData> stepStore(int count) {
  std::vector<floatMeasData> store(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    store[k] = floatMeasData{};
    store[k].iTime = static_cast<float>(k);
    store[k].iW = 5;
    store[k].iAdcVal = static_cast<float>(5 * (1 - std::exp(-k / 20.0)));
    store[k].iDacVal = static_cast<float>(8 * std::exp(-k / 30.0));
  }
  return store;
}

inline void addEarlierRuns(Graph& graph, int count) {
  for (int run = 1; run <= count; ++run) {
    OverlaySeries series;
    series.number = run;
    for (int k = 0; k < 200; ++k)
      series.samples.push_back({static_cast<float>(k), 5, run * (1 - std::exp(-k / 25.0f)), 0});
    graph.layers.runs.push_back(series);
  }
}

}  // namespace kestrion::test
