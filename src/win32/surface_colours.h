// One background for the window: its labels, check boxes, radio buttons and
// group boxes are painted on the colour of the client area they sit on, so
// that no label fills a box of another grey inside its group box. Edit
// boxes, combo boxes and push buttons keep their own colours.
//
// Contract: UI thread only; the brush is the system's (never deleted).
#pragma once

#include "win32/win_api.h"

namespace kestrion {

// The client area's colour (the window class's background).
constexpr int kSurfaceColor = COLOR_MENU;

// Whether `control` is painted on the surface rather than on a colour of
// its own.
bool sitsOnSurface(HWND control);

// The answer to WM_CTLCOLORSTATIC and WM_CTLCOLORBTN for `control`, drawing
// into `dc`: the surface's brush with its colour as the text background,
// or null for a control that keeps its own colours (the caller then leaves
// the message to DefWindowProc).
HBRUSH surfaceBrushFor(HWND control, HDC dc);

}  // namespace kestrion
