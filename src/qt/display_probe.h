// Whether the window can reach a display, asked before the toolkit starts:
// Qt aborts the process when its platform cannot connect, and the user would
// see a core dump instead of a reason.
//
// Contract:
// - findDisplay() tries the X server named by DISPLAY and the Wayland
//   compositor named by WAYLAND_DISPLAY, each only where Qt's plugin for it
//   is installed; a platform the user chose with QT_QPA_PLATFORM is taken as
//   chosen. The compositor is let go at once; the X server's connection is
//   held in the choice until the caller resets `heldX`, which it does once
//   the toolkit has connected: an X server left without clients resets, and
//   refuses connections while it does, so letting go first made Qt's own
//   connection fail (and abort) now and then.
// - Errors: false with one line for the user in `why`.
// - Threading: main thread, before QApplication exists.
#pragma once

#include <memory>
#include <string>

struct xcb_connection_t;

namespace kestrion {

struct XDisconnect {
  void operator()(xcb_connection_t* connection) const;
};

struct DisplayChoice {
  // The Qt platform to ask for ("xcb", "wayland"), or empty to leave Qt's
  // own choice (the user's QT_QPA_PLATFORM).
  std::string platform;
  // The connection that asked the X server, while it is held.
  std::unique_ptr<xcb_connection_t, XDisconnect> heldX;
};

bool findDisplay(DisplayChoice& choice, std::string& why);

}  // namespace kestrion
