/*
 * Derives the stages of an arriving measurement from one finished sample buffer by hiding its
 * later samples, then replays them through the caller's store and plot.
 */
#include "measurement_scene.h"

#include "board_stream.h"

namespace kestrion::bench {

MeasurementScene measurementScene() {
  const std::vector<MeasData> last = receivedSamples(255);
  MeasurementScene scene;
  for (unsigned count = 4;; count += 4) {
    // After 252 the count reaches 256 and is cut to 255, which ends the loop with 64 buffers.
    if (count > 255) count = 255;
    std::vector<MeasData> buffer = last;
    for (unsigned id = count; id < buffer.size(); ++id) buffer[id].iReceived = false;
    scene.buffers.push_back(buffer);
    if (count == 255) break;
  }
  MeasurementStore store;
  store.UiStoMeasData(last.data());
  OverlaySeries run;
  for (unsigned i = 0; i < store.numMeasPoints; ++i) {
    const floatMeasData& s = store.fltMeasData[i];
    run.samples.push_back({s.iTime, s.iW, s.iAdcVal, s.iDacVal});
  }
  // Each push copies `run`, so the seven differ only in number.
  for (int number = 1; number <= 7; ++number) {
    run.number = number;
    scene.earlierRuns.push_back(run);
  }
  return scene;
}

void paintMeasurement(const MeasurementScene& scene, MeasurementStore& store, Graph& graph,
                      const std::function<void(const Rect* changed, int count)>& paint) {
  for (const std::vector<MeasData>& buffer : scene.buffers) {
    store.UiStoMeasData(buffer.data());
    graph.LoadData(store.fltMeasData, store.numMeasPoints);
    // The rectangles describe the load just made, so paint before loading the next buffer.
    paint(graph.changed, graph.changedCount);
  }
}

}  // namespace kestrion::bench
