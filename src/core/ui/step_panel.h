// The "Step response" panel's logic: the status line, the latest run's
// numbers and the cursor read-out, written into the panel's controls as text
// changes (never by repainting the window), and the front end's hooks that
// the panel's buttons need.
//
// Contract:
// - The window logic tells the panel what it sends and receives; the panel
//   keeps no clock and learns the time from tick().
// - Texts are UTF-8; a control's text is set only when it changes.
// - Threading: UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "status_line.h"

namespace kestrion {

class FormView;
struct MeasData;

// What the panel needs from the front end beyond the form's controls.
class PanelHost {
 public:
  // `name` as the system resolves it from the working folder; `name` itself
  // when it cannot.
  virtual std::string absolutePath(const char* name) = 0;

 protected:
  ~PanelHost() = default;
};

class StepPanel {
 public:
  explicit StepPanel(FormView& form) : form_(form) {}

  void setHost(PanelHost* host) { host_ = host; }
  PanelHost* host() const { return host_; }

  // The front end's timer, a few times a second.
  void tick(uint64_t nowMs);

  // The requested count of a measurement that left for the board.
  void measurementSent(unsigned requested);
  // A sample buffer of 256 entries arrived.
  void samplesArrived(const MeasData* buffer);

  // The full path of an export target, for the status line.
  std::string pathOf(const char* name);

  // Writes what changed into the panel's controls.
  void refresh();

  StatusLine status;

 private:
  FormView& form_;
  PanelHost* host_ = nullptr;
  unsigned requested_ = 0;
};

}  // namespace kestrion
