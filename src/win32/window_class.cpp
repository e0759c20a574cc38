/*
 * Fills in a window class for the given procedure and name and registers it.
 */
#include "win32/window_class.h"

namespace kestrion {

void registerToolWindowClass(HINSTANCE instance, WNDPROC procedure, const char* className) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // A system colour index stands for a brush only with 1 added, so that index 0 does not read as
  // null.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = className;
  RegisterClassExA(&wc);
}

}  // namespace kestrion
