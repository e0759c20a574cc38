// The run history as the plot's overlay: the earlier runs' samples, numbers
// and shown flags, for PlotLayers::runs.
//
// Contract: no errors; a history without runs gives none. Threading: the
// history's (the UI thread).
#pragma once

#include <vector>

#include "model/run_history.h"
#include "plot/plot_layers.h"

namespace kestrion {

// Every run but the one numbered `current` (which the plot draws as its own
// traces; 0 for none), oldest first.
std::vector<OverlaySeries> overlayOf(const RunHistory& history, unsigned current);

}  // namespace kestrion
