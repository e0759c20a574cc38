#include "tuning/window_tune_host.h"

#include "model/settings_form.h"

namespace kestrion {

bool WindowTuneHost::startExperiments(ExperimentPlan& plan) {
  const bool started = logic_.experiment().start(plan, logic_.panel().boardSettings());
  logic_.panel().refresh();
  return started;
}

void WindowTuneHost::stopExperiments() {
  logic_.experiment().stop();
  logic_.panel().refresh();
}

void WindowTuneHost::putInForm(const regSettings_float& set) {
  UiSetEDITboxes(form_, &set);
}

bool WindowTuneHost::sendSettings(const regSettings_float& set) {
  // Set regulator waits while another experiment (a relay test) runs.
  if (logic_.experiment().running()) return false;
  putInForm(set);
  logic_.buttonClicked(ID_SET_REGULATOR);
  // Set regulator says in the panel's status line what it sent or refused.
  return true;
}

}  // namespace kestrion
