// The panel's texts and runs, kept in step with the window's events.
#include "ui/step_panel.h"

#include <algorithm>
#include <vector>

#include "model/identification.h"
#include "model/loop_response.h"
#include "model/metrics_text.h"
#include "model/sampling_period.h"
#include "model/suggestion.h"
#include "ui/step_panel_layout.h"
#include "ui/window_logic.h"

namespace kestrion {

// The status line gets the time first, so that refresh() shows in the same tick what the new time
// changed, such as a wait that has grown too long.
void StepPanel::tick(uint64_t nowMs) {
  status.tick(nowMs);
  refresh();
}

void StepPanel::settingsKnown(const regSettings_float& settings) {
  settings_ = settings;
  // The status line uses the period to judge how long the board may stay silent during a
  // measurement.
  status.setSamplePeriod(boardSamplingPeriod(settings));
  if (scale_) updateLayers();  // the time axis's unit
}

ReportHeader StepPanel::reportHeader() const {
  if (host_ == nullptr) return ReportHeader{"", program_};
  return ReportHeader{reportDateText(host_->localTimeText(host_->wallClockMs())), program_};
}

std::optional<double> StepPanel::period() const {
  if (!settings_) return std::nullopt;
  return boardSamplingPeriod(*settings_);
}

// The count is kept because samplesArrived() needs it to tell which ids are absent, and the run is
// stored with it.
void StepPanel::measurementSent(unsigned requested) {
  requested_ = requested;
  // The plot's traces are the new measurement's from its first buffer on.
  currentRun_ = 0;
  if (overlay_) updateLayers();
}

// With 5 requested and ids 0, 1 and 3 in, `received` is 3, `seenUpTo` is 4 and `absent` holds 2
// and 4. An empty slot at or past the requested count is not absent.
void StepPanel::samplesArrived(const MeasData* buffer, const MeasurementStore& store) {
  unsigned received = 0, seenUpTo = 0;
  std::vector<unsigned> absent;
  for (unsigned id = 0; id < MEAS_BUFF_LEN; ++id) {
    if (buffer[id].iReceived) {
      ++received;
      seenUpTo = id + 1;
    } else if (id < requested_) {
      absent.push_back(id);
    }
  }
  status.samplesArrived(received, absent, seenUpTo);
  // refresh() prefers result_ to the measurement's lines, so it has to go or the new figures would
  // stay hidden.
  result_.reset();
  // A buffer before any Get H(t) of this session still has its count.
  const unsigned requested = requested_ != 0 ? requested_ : received;
  latest_ = analyseStep(stepSamplesOf(store.fltMeasData, store.numMeasPoints), requested, period());
  haveMetrics_ = true;
}

bool StepPanel::takeEndedMeasurement(const MeasurementStore& store) {
  // Asking clears the status line's flag, so each ended measurement passes here once and is stored
  // once.
  if (!status.takeMeasurementEnded()) return false;
  // Ended without a sample: the caller still learns of the end, but no empty run enters the
  // history.
  if (store.numMeasPoints == 0) return true;
  const int64_t takenAt = host_ != nullptr ? host_->wallClockMs() : 0;
  currentRun_ = runs_.add(stepSamplesOf(store.fltMeasData, store.numMeasPoints), requested_,
                          settings_, takenAt);
  // latest() is the run added just above, so this must follow the add.
  keep(*runs_.latest());
  if (host_ != nullptr) host_->runsChanged();
  if (overlay_) updateLayers();
  return true;
}

void StepPanel::keep(const Run& run) {
  if (library_ == nullptr || !keepRuns_) return;
  RunFile file;
  file.host = program_;
  file.port = port_;
  file.takenAtMs = run.takenAtMs;
  file.localTime = host_ != nullptr ? host_->localTimeText(run.takenAtMs) : std::string();
  file.settings = run.settings;
  // Without a set the period is unknown and the file's default stays.
  if (run.settings) file.period = boardSamplingPeriod(*run.settings);
  file.requested = run.metrics.requested;
  file.samples = run.samples;
  file.model = run.model;
  completeRun(file);
  const RunSaved saved = library_->save(file);
  // A plain success says nothing, so the status line keeps telling how the measurement ended.
  if (!saved.ok)
    status.show("Run not kept: the run library (" + library_->pathOf("") + ") cannot be written");
  else if (saved.removed > 0)
    status.show("Run kept; the library holds the newest " + std::to_string(kRunLibraryCapacity) +
                " runs, the oldest was removed");
}

// Sets the members and the check boxes together, since later clicks read the boxes back into the
// members.
void StepPanel::setSwitches(const PanelSwitches& switches) {
  overlay_ = switches.overlay;
  scale_ = switches.scale;
  keepRuns_ = switches.keepRuns;
  // A range of one: its own id checks it, any other clears it.
  form_.CheckRadioButton(ID_OVERLAY_RUNS, ID_OVERLAY_RUNS, overlay_ ? ID_OVERLAY_RUNS : 0);
  form_.CheckRadioButton(ID_SCALE, ID_SCALE, scale_ ? ID_SCALE : 0);
  updateLayers();
}

bool StepPanel::onClick(unsigned controlId) {
  switch (controlId) {
    case ID_OVERLAY_RUNS:
      overlay_ = form_.IsDlgButtonChecked(ID_OVERLAY_RUNS) == 1;
      updateLayers();
      return true;
    case ID_SCALE:
      scale_ = form_.IsDlgButtonChecked(ID_SCALE) == 1;
      updateLayers();
      return true;
    case ID_CLEAR_RUNS:
      runs_.clear();
      // Zero stands for no current run; the number would otherwise point at a run that is gone.
      currentRun_ = 0;
      prediction_.clear();
      if (host_ != nullptr) host_->runsChanged();
      updateLayers();
      status.show("Runs cleared");
      return true;
    case ID_RUNS:
      if (host_ != nullptr) host_->showRuns();
      return true;
    case ID_LOOP: {
      const LatestPlant plant = latestPlant();
      // The loop window opens even without a plant; the status line then says why it has none.
      if (plant.model == nullptr) status.show("Loop: " + plant.why);
      if (host_ != nullptr) host_->showLoop();
      return true;
    }
    default:
      return false;
  }
}

// Searches from the newest run back. A run without a set counts as a step, as nothing marks it as
// ON-OFF. The pointer goes into the history, so clearing the runs ends it.
const Run* StepPanel::latestStepRun() const {
  // An ON-OFF run (a relay test too) holds a limit cycle, not a step.
  const auto& runs = runs_.runs();
  const auto step = std::find_if(runs.rbegin(), runs.rend(), [](const Run& r) {
    return !(r.settings && r.settings->iRegul == REGUL_ONOFF);
  });
  return step == runs.rend() ? nullptr : &*step;
}

// A model stored with the run comes first. Otherwise the plant is identified once per run number
// and the outcome kept, a failure with its reason too, so repeated calls cost nothing. The model
// pointer may aim at identified_, which the next identification replaces.
LatestPlant StepPanel::latestPlant() {
  const Run* run = latestStepRun();
  if (run == nullptr) return {nullptr, nullptr, "measure a step first (Get H(t))"};
  if (run->model) return {run, &*run->model, {}};
  if (run->number != identifiedRun_) {
    identifiedRun_ = run->number;
    const Identification found = identifyPlant(run->samples, run->period.value_or(0.0));
    identified_.reset();
    if (found.error == IdentifyError::None)
      identified_ = RunModel{found.model, found.fitErrorPercent};
    why_ = identifyErrorText(found.error);
  }
  if (identified_) return {run, &*identified_, {}};
  return {run, nullptr, why_};
}

// Identifies the plant from the newest step, designs a set on it and predicts its response. Each
// failure shows its reason and returns nothing, leaving the earlier prediction in place. The form
// is not touched here: the caller gets the set.
std::optional<regSettings_float> StepPanel::suggest() {
  const Run* run = latestStepRun();
  if (run == nullptr) {
    status.show("Suggest: measure a step first (Get H(t))");
    return std::nullopt;
  }
  // A trace opened from an export file has the period of its Tvz box and no
  // set: W, Tvz and the hysteresis then come from the set in force.
  const Identification found = identifyPlant(run->samples, run->period.value_or(0.0));
  if (found.error != IdentifyError::None) {
    status.show(std::string("Suggest: ") + identifyErrorText(found.error));
    return std::nullopt;
  }
  // The run's own set goes first, because the plant was measured under it; the set in force may
  // have changed since.
  const std::optional<regSettings_float> base = run->settings ? run->settings : settings_;
  if (!base) {
    status.show("Suggest: the run's set is not known; Load regulator reads the board's");
    return std::nullopt;
  }
  const Suggestion set =
      suggestPsd(found.model, *base, std::nullopt, static_cast<unsigned>(run->samples.size()));
  if (set.error != SuggestError::None) {
    status.show(std::string("Suggest: ") + suggestErrorText(set.error));
    return std::nullopt;
  }
  const Prediction& predicted = set.predicted();
  // A copy, since `predicted` refers into `set`, which ends with this call.
  prediction_ = predicted.samples;
  // The robustness is worked out for the set as sent, the same one returned, so the text describes
  // what the board would run.
  status.show(suggestionText(found, set.asSent.iRegul, predicted.metrics,
                             loopRobustness(found.model, set.asSent), set.limited));
  if (overlay_) updateLayers();
  return set.asSent;
}

std::string StepPanel::pathOf(const char* name) {
  return host_ != nullptr ? host_->absolutePath(name) : std::string(name);
}

// `shown` mirrors the control's text, so a tick without news leaves the control alone. Writing the
// control elsewhere would make the mirror wrong and could suppress a needed update.
void StepPanel::setLine(int id, std::string& shown, const std::string& text) {
  if (text == shown) return;
  shown = text;
  form_.SetDlgItemText(id, text.c_str());
}

void StepPanel::refresh() {
  if (status.changed()) form_.SetDlgItemText(ID_PANEL_STATUS, status.take().c_str());
  // A result takes both lines before the latest measurement does; with neither, the metrics line
  // keeps its text while the detail line is emptied.
  if (result_)
    setLine(ID_PANEL_METRICS, metricsShown_, result_->first);
  else if (haveMetrics_)
    setLine(ID_PANEL_METRICS, metricsShown_, metricsLine(latest_));
  // The cursor's read-out stands in for the second line while it lasts.
  if (!cursorText_.empty())
    setLine(ID_PANEL_DETAIL, detailShown_, cursorText_);
  else if (result_)
    setLine(ID_PANEL_DETAIL, detailShown_, result_->second);
  else if (haveMetrics_)
    setLine(ID_PANEL_DETAIL, detailShown_, detailLine(latest_));
  else
    setLine(ID_PANEL_DETAIL, detailShown_, "");
}

}  // namespace kestrion
