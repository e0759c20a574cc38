/*
 * Builds a note and at most one curve for the loop plot and keeps them until something differs.
 * update() joins the panel's latest plant, the set typed in the form and the relay points of later
 * runs, then compares the result with the stored pair and replaces it on a difference. draw()
 * reads that stored pair and the view from setView(), so an edit in the form shows after the next
 * update(), not before.
 */
#include "ui/loop_window.h"

#include <algorithm>

#include "model/metrics_text.h"
#include "model/relay_analysis.h"
#include "model/settings_check.h"
#include "model/settings_fields.h"
#include "model/settings_form.h"
#include "model/suggestion.h"

namespace kestrion {

namespace {

constexpr int kNoteMargin = 8;

bool sameModel(const LagModel& a, const LagModel& b) {
  return a.gain == b.gain && a.tau1 == b.tau1 && a.tau2 == b.tau2 && a.deadTime == b.deadTime;
}

// The four-iterator form of std::equal also compares the lengths, so a list that merely begins
// like the other is not equal.
bool samePoints(const std::vector<FrequencyPoint>& a, const std::vector<FrequencyPoint>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& p, const auto& q) {
    return p.frequency == q.frequency && p.gain == q.gain && p.phase == q.phase;
  });
}

bool sameCurves(const std::vector<LoopCurve>& a, const std::vector<LoopCurve>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || !sameModel(a[i].model, b[i].model) ||
        !sameSettings(a[i].set, b[i].set) || a[i].withoutLoop != b[i].withoutLoop ||
        !samePoints(a[i].relayPoints, b[i].relayPoints))
      return false;
  return true;
}

// The run's own set, for its period when the form gives none; a run read
// from a file may know its period alone.
regSettings_float runSet(const Run& run) {
  // With neither settings nor a period, the set returned has iTvz 0.
  if (run.settings) return *run.settings;
  regSettings_float set{};
  set.iTvz = static_cast<float>(run.period.value_or(0.0));
  return set;
}

}  // namespace

// Runs up to and including the step are passed over, as are those without a period; a run whose
// analysis fails adds no point and no message.
std::vector<FrequencyPoint> LoopWindowLogic::relayPointsAfter(const Run& step) {
  std::vector<FrequencyPoint> points;
  for (const Run& run : panel_.runs().runs()) {
    if (run.number <= step.number || !run.period) continue;
    const RelayAnalysis relay = analyseRelay(run.samples, *run.period);
    if (relay.error == RelayError::None) points.push_back(relay.point);
  }
  return points;
}

bool LoopWindowLogic::update() {
  std::string note;
  std::vector<LoopCurve> curves;
  const LatestPlant plant = panel_.latestPlant();
  if (plant.model == nullptr) {
    note = "No model: " + plant.why;
  } else {
    const Run& run = *plant.run;
    const std::string number = std::to_string(run.number);
    LoopCurve curve{"Run " + number, plant.model->model, runSet(run), relayPointsAfter(run), {}};
    regSettings_float typed{};
    UiGetEDITboxes(form_, &typed);
    // typed is taken over when the check finds no error; otherwise the curve keeps the run's own
    // set, and the reason in withoutLoop goes into the note too.
    const EntryCheck check = checkSettingsBoxes(form_, typed.iRegul);
    if (check.error == EntryError::None)
      curve.set = asSent(typed);
    else
      curve.withoutLoop = entryProblemText(check);
    const std::size_t points = curve.relayPoints.size();
    note = modelText(plant.model->model, plant.model->fitErrorPercent) + " from run " + number +
           (curve.withoutLoop.empty() ? "; the open loop with the set in the form"
                                      : "; " + curve.withoutLoop + ": the plant alone") +
           (points == 0   ? ""
            : points == 1 ? "; 1 relay point"
                          : "; " + std::to_string(points) + " relay points");
    curves.push_back(std::move(curve));
  }
  // The note is compared as well because it carries the fit error, which sameCurves() does not
  // look at.
  if (note == note_ && sameCurves(curves, curves_)) return false;
  note_ = std::move(note);
  curves_ = std::move(curves);
  return true;
}

bool LoopWindowLogic::setView(LoopView view) {
  if (view == view_) return false;
  view_ = view;
  return true;
}

void LoopWindowLogic::draw(Canvas& canvas, const Rect& area) const {
  canvas.Rectangle(area);
  canvas.SetTextColor(Rgb{0, 0, 0});
  canvas.DrawText(note_.c_str(), Rect{area.left + kNoteMargin, area.top + 4,
                                      area.right - kNoteMargin, area.top + kLoopNoteHeight});
  if (curves_.empty()) return;
  drawLoopPlot(canvas, Rect{area.left, area.top + kLoopNoteHeight, area.right, area.bottom},
               curves_, view_);
}

}  // namespace kestrion
