/*
 * Decides from a control's window class and button type whether it takes the window's background,
 * and if so sets matching text colours in the device context and answers with the system brush.
 */
#include "win32/surface_colours.h"

namespace kestrion {

bool sitsOnSurface(HWND control) {
  char name[16] = {};
  if (GetClassNameA(control, name, sizeof name) == 0) return false;
  if (lstrcmpiA(name, "Static") == 0) return true;
  if (lstrcmpiA(name, "Button") != 0) return false;
  // The button type is one number in the low style bits, not a set of flags, so it is masked out
  // and compared whole.
  switch (GetWindowLongPtrA(control, GWL_STYLE) & BS_TYPEMASK) {
    case BS_GROUPBOX:
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return true;
    default:
      return false;
  }
}

HBRUSH surfaceBrushFor(HWND control, HDC dc) {
  if (!sitsOnSurface(control)) return nullptr;
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(kSurfaceColor));
  return GetSysColorBrush(kSurfaceColor);
}

}  // namespace kestrion
