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
// - After restoring, the window tells its panel that the switches may have
//   changed (StepPanel::readSwitches).
// - Threading: the UI thread's.
#pragma once

#include <string>

#include "model/form_view.h"
#include "model/session_text.h"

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

  // Fills the form from the store; `*restored` (when given) says whether a
  // session was there and put in.
  SessionFault restore(FormView& form, bool* restored = nullptr);
  SessionFault save(FormView& form);

 private:
  SessionFile& file_;
  const char* lineEnd_;
  SessionFault refused_ = SessionFault::None;
};

// What the form's session holds, in the order written.
SessionLines sessionOf(FormView& form);
// Puts `values` into the form, skipping what does not fit.
void putSession(const SessionValues& values, FormView& form);

}  // namespace kestrion
