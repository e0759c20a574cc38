// The window class of the program's own top-level windows beside the main
// one (Runs, Tune): the button face behind their controls, the arrow cursor.
//
// Contract: UI thread only; registering a class that exists already fails
// harmlessly, so a window may call it each time it is created.
#pragma once

#include "win32/win_api.h"

namespace kestrion {

void registerToolWindowClass(HINSTANCE instance, WNDPROC procedure, const char* className);

}  // namespace kestrion
