// Runs of the history as overlay series.
#include "plot/run_overlay.h"

namespace kestrion {

// Hidden runs are copied too, with visible false, so the flag alone decides whether they show.
// With runs 1, 2 and 3 in the history and current 3, the result holds 1 and 2.
std::vector<OverlaySeries> overlayOf(const RunHistory& history, unsigned current) {
  std::vector<OverlaySeries> series;
  for (const Run& run : history.runs()) {
    if (run.number == current) continue;
    OverlaySeries s;
    s.number = static_cast<int>(run.number);
    s.visible = run.shown;
    s.samples.reserve(run.samples.size());
    for (const StepSample& k : run.samples)
      s.samples.push_back({static_cast<float>(k.number), static_cast<float>(k.w),
                           static_cast<float>(k.y), static_cast<float>(k.u)});
    series.push_back(std::move(s));
  }
  return series;
}

}  // namespace kestrion
