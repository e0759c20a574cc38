// The "Loop" window's logic: what it draws and the note above the drawing.
//
// It draws the plant identified from the panel's latest step run (ON-OFF
// runs are passed over), and the open loop with the set in the form as the
// board would take it (its Tvz gives the period), in the Bode or the Nyquist
// view of plot/loop_plot.h. The ON-OFF runs after that step (a relay test,
// say) whose limit cycle gives a point (relay_analysis.h) are marked with
// it. The note names the run and the fit, or says why there
// is no model; a form that does not read as a set (an empty box, a typo)
// draws the plant alone at the run's own period, with the reason.
//
// Contract:
// - update() reads the form and the latest run again and tells whether what
//   is drawn changed; the front end repaints then. draw() draws what the
//   last update() found, within `area`.
// - Errors: none; every case draws something, if only the note.
// - Threading: UI thread only.
#pragma once

#include <string>
#include <vector>

#include "model/form_view.h"
#include "model/rect.h"
#include "plot/graph.h"
#include "plot/loop_plot.h"
#include "ui/step_panel.h"

namespace kestrion {

// The drawing's size when the window opens: the note above a loop page.
constexpr int kLoopNoteHeight = 22;
constexpr Rect kLoopWindowArea{0, 0, kLoopPage.right, kLoopPage.bottom + kLoopNoteHeight};
// Where the window opens, in the main window's client coordinates: right of
// the settings boxes, which stay in sight while they are edited.
constexpr int kLoopWindowLeft = 240, kLoopWindowTop = 0;

class LoopWindowLogic {
 public:
  LoopWindowLogic(FormView& form, StepPanel& panel) : form_(form), panel_(panel) {}

  bool update();
  // True when the view changed.
  bool setView(LoopView view);
  LoopView view() const { return view_; }

  const std::string& note() const { return note_; }
  // Empty while there is no model; else the latest run's plant and set.
  const std::vector<LoopCurve>& curves() const { return curves_; }

  void draw(Canvas& canvas, const Rect& area) const;

 private:
  // The points of the ON-OFF runs after `step` that hold a limit cycle.
  std::vector<FrequencyPoint> relayPointsAfter(const Run& step);

  FormView& form_;
  StepPanel& panel_;
  LoopView view_ = LoopView::Bode;
  std::string note_;
  std::vector<LoopCurve> curves_;
};

}  // namespace kestrion
