/*
 * Ties a C++ object to its window: the pointer travels as creation data, is kept in the window's
 * user data from WM_NCCREATE on, and is looked up for each message.
 */
#include "win32/owned_window.h"

namespace kestrion {

HWND createOwnedWindow(HINSTANCE instance, HWND owner, const char* className, WNDPROC procedure,
                       const char* title, DWORD style, int x, int y, int width, int height,
                       void* self) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = className;
  // Fails when the class is already registered; creation then finds that class by its name.
  RegisterClassExA(&wc);
  return CreateWindowExA(0, className, title, style, x, y, width, height, owner, nullptr, instance,
                         self);
}

void destroyOwnedWindow(HWND window) {
  if (window == nullptr) return;
  // Detached first, so that messages sent during destruction no longer reach the object.
  SetWindowLongPtrA(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
}

void* windowObject(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  return reinterpret_cast<void*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

}  // namespace kestrion
