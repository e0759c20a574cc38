// The window's last session: the controls it keeps (the port, file name and
// sample boxes, the settings form, the panel's switches) under their keys,
// read into the form at start and written from it at close, in the text of
// model/session_text.h. The platform gives the file (SessionFile); the
// checks and the format are here, so both windows keep the same store.
//
// Contract:
// - Errors are SessionFault codes; sessionFaultText says each as the end of
//   "the last session PATH …". A store that cannot be read, is not a plain
//   file, is a link, is larger than 64 kB, is malformed or is no Kestrion
//   session changes nothing in the form, and save() then leaves it as it is
//   (the same fault again, nothing written). A value that does not fit its
//   control is skipped. A store that does not exist yet is no fault.
// - The panel's switches travel beside the form (StepPanel::switches and
//   setSwitches); a switch the store lacks keeps its value.
// - Threading: the UI thread's.
#pragma once

#include <string>

#include "model/form_view.h"
#include "model/session_text.h"
#include "ui/step_panel.h"

namespace kestrion {

enum class SessionFault {
  None,
  Unreadable,
  Link,
  NotPlainFile,
  TooLarge,
  Malformed,
  Foreign,
  NoFolder,
  Unwritable,
  LinkNotWritten,
};

const char* sessionFaultText(SessionFault fault);

// The store on the platform's disk.
class SessionFile {
 public:
  virtual ~SessionFile() = default;
  // The whole store into `*bytes`; None with `*bytes` empty when there is
  // none yet. Never follows a link, never waits on a FIFO, and refuses a
  // store larger than kMaxSessionBytes unread (TooLarge).
  virtual SessionFault read(std::string* bytes) = 0;
  // Puts `bytes` in the store's place in one step, making its folder.
  virtual SessionFault write(const std::string& bytes) = 0;
};

class SessionKeeper {
 public:
  // `lineEnd` ends each line written ("\n", or "\r\n" on Windows).
  SessionKeeper(SessionFile& file, const char* lineEnd) : file_(file), lineEnd_(lineEnd) {}

  // Fills the form (and the switches, when given) from the store;
  // `*restored` (when given) says whether a session was there and put in.
  SessionFault restore(FormView& form, PanelSwitches* switches = nullptr, bool* restored = nullptr);
  // Writes the form (and the switches, when given).
  SessionFault save(FormView& form, const PanelSwitches* switches = nullptr) const;

 private:
  SessionFile& file_;
  const char* lineEnd_;
  SessionFault refused_ = SessionFault::None;
};

// What the form's session holds (with the switches, when given), in the
// order written.
SessionLines sessionOf(FormView& form, const PanelSwitches* switches);
// Puts `values` into the form (and the switches, when given), skipping
// what does not fit.
void putSession(const SessionValues& values, FormView& form, PanelSwitches* switches);

}  // namespace kestrion
