// The main window's logic, independent of any toolkit: the settings form and
// its commands, the result handler, and the notification box; it owns the
// measurement store and the plot.
//
// Contract:
// - Errors: Set regulator sends nothing while a box is empty or holds no
//   number (the status line names it); a failed post or allocation posts
//   nothing; a failed export leaves the previous file as it was and
//   tells the user.
// - Threading: UI thread only. Requests leave through the channel to the
//   communication thread; results arrive through onUsrMessage.
// - Names: OnBtnClick, onUsrMessage and UiCreateMsgBox keep the names of the
//   board interface's window layer; the rest is this program's.
#pragma once

#include <cstdint>

#include "link/messages.h"
#include "model/export_files.h"
#include "model/form_view.h"
#include "model/measurement_store.h"
#include "model/settings.h"
#include "model/settings_form.h"
#include "plot/graph.h"
#include "ui/board_experiment.h"
#include "ui/message_box.h"
#include "ui/relay_action.h"
#include "ui/step_panel.h"

namespace kestrion {

class MainWindowLogic : private BoardRequests {
 public:
  // Also makes the plot's pens and rectangles (GraphOnCreate).
  MainWindowLogic(FormView& form, MessageChannel& toComm, MessageBoxView& box, ExportFiles& files);
  MainWindowLogic(const MainWindowLogic&) = delete;
  MainWindowLogic& operator=(const MainWindowLogic&) = delete;

  // Routing of a message posted to the window: the range 0x8001..0x800B to
  // onUsrMessage, MSG_MSGBOX to UiCreateMsgBox; anything else (MSG_PROTO_IDLE
  // and MSG_PORT_OPENED among them) is released and ignored. The panel then
  // shows what changed, except for a sample buffer that does not end the
  // measurement: its numbers wait for the next onTick (or other event).
  void onPosted(const Message& m);

  // A click as every front end delivers it: OnBtnClick, then MSG_WAKE to the
  // communication thread, also after a click that posted nothing.
  void buttonClicked(unsigned controlId);
  // Whether the window may close now: false while an experiment runs, which
  // is then stopped and puts the set in force back; the front end asks
  // again on its timer and closes once this says true.
  bool mayClose();
  // The window is closing: the plot's points are released (GraphOnClose).
  void windowClosing();

  // Commands and results
  bool OnBtnClick(unsigned controlId);
  // The front end's timer (a few times a second) with a monotonic time.
  void onTick(uint64_t nowMs);
  // Whether the timer is needed now: while no port is open and nothing is
  // awaited, nothing the panel shows changes by itself. After each event
  // the panel's host hears when this changes (PanelHost::ticksWanted).
  // An experiment under way keeps the timer too: it times its steps, and a
  // window waiting to close asks again on it.
  bool wantsTicks() const { return panel_.status.needsTicks() || experiment_.running(); }
  // The mouse at (x, y) in client coordinates, and its leaving the client
  // area: the cursor read-out over the plot.
  void onPlotHover(int x, int y);
  void onPlotLeave();
  long onUsrMessage(unsigned message, uintptr_t wParam, uintptr_t lParam);

  // Notifications
  void UiCreateMsgBox(char* aData);
  char TextBuffer[256] = {};

  MeasurementStore store;
  Graph graph;
  StepPanel& panel() { return panel_; }
  // Experiments on the board (Tune, Relay test) run through this runner; it
  // sees every posted message and tick after the window has handled them.
  BoardExperiment& experiment() { return experiment_; }

 private:
  // Shows `text` (cut to 255 characters) from TextBuffer, captioned
  // "Notification".
  void showNotification(const char* text);
  // Set regulator: refused, naming the box, unless every box holds a
  // number; the limits and a shared field that reads 0 are said.
  void setRegulator();
  // BoardRequests: the buttons' requests, status line included.
  bool loadSettings() override;
  bool sendSettings(const regSettings_float& settings) override;
  bool measure(unsigned samples) override;
  // What the runner learns from a posted message, after the window's own
  // handling; `ended`: the panel saw a measurement end.
  void tellExperiment(const Message& m, const regSettings_float* settings, bool ended);
  // Tells the panel what Get H(t) with `typed` in the samples box sends.
  void noteMeasurementSent(unsigned typed);
  // Tells the panel what a notice (its MSG_MSGBOX wParam) means for the port.
  void noteNotice(uintptr_t word);
  // Tells the panel's host when wantsTicks() changed.
  void followTicks();
  // Export trace: CSV for a name ending in .csv, else the export format.
  bool exportTo(const char* fileName, int* systemError);

  FormView& form_;
  MessageChannel& toComm_;
  MessageBoxView& box_;
  ExportFiles& files_;
  StepPanel panel_{form_, graph};
  BoardExperiment experiment_{*this, form_};
  RelayAction relay_{panel_, form_};
  bool ticksWanted_ = false;  // as the host was last told; no port at start
};

}  // namespace kestrion
