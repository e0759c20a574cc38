// What the Tune dialog asks of the main window, done through the window's
// own logic: its experiment runner (from the set in force the panel knows),
// its form, and Set regulator.
//
// Contract: UI thread only; `logic` and `form` outlive the host.
#pragma once

#include "tuning/tune_dialog.h"
#include "ui/window_logic.h"

namespace kestrion {

class WindowTuneHost final : public TuneDialogHost {
 public:
  WindowTuneHost(MainWindowLogic& logic, FormView& form) : logic_(logic), form_(form) {}

  bool startExperiments(ExperimentPlan& plan) override;
  void stopExperiments() override;
  void putInForm(const regSettings_float& set) override;
  // The set goes into the form and Set regulator sends it, as if the user
  // had typed it and clicked: the form shows what the board holds. False,
  // and the form untouched, while an experiment runs.
  bool sendSettings(const regSettings_float& set) override;

 private:
  MainWindowLogic& logic_;
  FormView& form_;
};

}  // namespace kestrion
