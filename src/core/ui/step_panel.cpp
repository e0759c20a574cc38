// The panel's texts, kept in step with the window's events.
#include "step_panel.h"

#include <vector>

#include "UI.h"
#include "step_panel_layout.h"

namespace kestrion {

void StepPanel::tick(uint64_t nowMs) {
  status.tick(nowMs);
  refresh();
}

void StepPanel::measurementSent(unsigned requested) {
  requested_ = requested;
}

void StepPanel::samplesArrived(const MeasData* buffer) {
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
  refresh();
}

std::string StepPanel::pathOf(const char* name) {
  return host_ != nullptr ? host_->absolutePath(name) : std::string(name);
}

void StepPanel::refresh() {
  if (status.changed()) form_.SetDlgItemText(ID_PANEL_STATUS, status.take().c_str());
}

}  // namespace kestrion
