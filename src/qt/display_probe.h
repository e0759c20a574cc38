// Whether the window can reach a display, asked before the toolkit starts:
// Qt aborts the process when its platform cannot connect, and the user would
// see a core dump instead of a reason.
//
// Contract:
// - findDisplay() tries the X server named by DISPLAY and the Wayland
//   compositor named by WAYLAND_DISPLAY (each connected to and let go at
//   once), each only where Qt's plugin for it is installed; a platform the
//   user chose with QT_QPA_PLATFORM is taken as chosen.
// - Errors: false with one line for the user in `why`.
// - Threading: main thread, before QApplication exists.
#pragma once

#include <string>

namespace kestrion {

struct DisplayChoice {
  // The Qt platform to ask for ("xcb", "wayland"), or empty to leave Qt's
  // own choice (the user's QT_QPA_PLATFORM).
  std::string platform;
};

bool findDisplay(DisplayChoice& choice, std::string& why);

}  // namespace kestrion
