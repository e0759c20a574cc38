// The panel's side of the plot: the layers its check boxes, runs and
// suggestion switch on, and the cursor read-out.
#include <string>

#include "model/metrics_text.h"
#include "plot/plot_layers.h"
#include "plot/run_overlay.h"
#include "ui/step_panel.h"
#include "ui/window_logic.h"

namespace kestrion {

namespace {

// Narrows each sample to float in the order number, w, y, u, the form in which the layers take a
// prediction.
std::vector<TraceSample> traceOf(const std::vector<StepSample>& samples) {
  std::vector<TraceSample> trace;
  trace.reserve(samples.size());
  for (const StepSample& s : samples)
    trace.push_back({static_cast<float>(s.number), static_cast<float>(s.w), static_cast<float>(s.y),
                     static_cast<float>(s.u)});
  return trace;
}

}  // namespace

// Rebuilds the layers from the panel's own state, so anything that changes a check box, the runs
// or the prediction has to end here. The layers must be filled before followLayers(), and the
// repaint comes last.
void StepPanel::updateLayers() {
  PlotLayers& layers = graph_.layers;
  layers.overlay = overlay_;
  // With the overlay off an empty list replaces the old series. currentRun_ tells overlayOf which
  // run the plot's own traces already show.
  layers.runs = overlay_ ? overlayOf(runs_, currentRun_) : std::vector<OverlaySeries>{};
  layers.predicted = overlay_ && !prediction_.empty();
  layers.prediction = layers.predicted ? traceOf(prediction_) : std::vector<TraceSample>{};
  layers.scale = scale_;
  // An unknown period goes to the plot as 0.
  layers.samplePeriodSeconds = period().value_or(0.0);
  graph_.followLayers();  // the runs shown decide the time axis
  if (host_ != nullptr) host_->plotChanged();
}

void StepPanel::hover(int x, int y, const MeasurementStore& store) {
  const Rect& area = graph_.rcGraph;
  // Right and bottom edges are outside: with left 10 and right 20, x = 19 is over the plot and x =
  // 20 is not.
  const bool over = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
  const CursorReading reading =
      over ? readCursor(graph_, store.fltMeasData, store.numMeasPoints, x) : CursorReading{};
  if (!reading.valid) {
    leave();
    return;
  }
  cursorText_ = cursorLine(reading.number, reading.w, reading.y, reading.u, period());
  // A move straight up or down keeps x, so the line stays put and no repaint is asked for.
  if (!graph_.layers.cursor || graph_.layers.cursorX != x) {
    graph_.layers.cursor = true;
    graph_.layers.cursorX = x;
    if (host_ != nullptr) host_->plotChanged();
  }
}

SaveNameError StepPanel::savePlot(const char* exportName) {
  if (host_ == nullptr) return SaveNameError::None;
  FileChooser& chooser = host_->fileChooser();
  const std::string exportPath = exportName[0] != '\0' ? pathOf(exportName) : std::string();
  const FileRequest request{"Save plot", folderOf(exportPath, chooser.separators()), "Ht.png",
                            host_->plotTypes()};
  const std::optional<std::string> chosen = chooser.chooseSaveName(request);
  if (!chosen) return SaveNameError::None;
  const SaveName name = checkSaveName(*chosen, request, chooser.separators());
  // The error is also returned because the window logic adds a notification for a name that is too
  // long. A cancel and a failed write both return None.
  if (name.error != SaveNameError::None) {
    status.show(saveNameErrorText(name, request));
    return name.error;
  }
  std::string written;
  if (host_->savePlot(name.name.c_str(), &written))
    status.show("Saved the plot to " + pathOf(written.c_str()));
  else
    status.show("Save plot to " + pathOf(name.name.c_str()) +
                " failed: the file could not be written");
  return SaveNameError::None;
}

void StepPanel::leave() {
  cursorText_.clear();
  // hover() comes here on every move that meets no sample, so a repaint is asked for only if a
  // line was showing.
  if (!graph_.layers.cursor) return;
  graph_.layers.cursor = false;
  if (host_ != nullptr) host_->plotChanged();
}

}  // namespace kestrion
