// A top-level window of a class of its own, owned by the main window (the
// Runs and the Loop window), whose procedure reaches the object it was made
// for through the window's user data.
//
// Contract: UI thread only. createOwnedWindow registers the class on first
// use (a second registration fails harmlessly, the class stays) and passes
// `self` as the creation data; windowObject gives it back from WM_NCCREATE
// on, null before; destroyOwnedWindow detaches the object first, so that the
// procedure sees none while the window goes. Null on failure.
#pragma once

#include "win32/win_api.h"

namespace kestrion {

HWND createOwnedWindow(HINSTANCE instance, HWND owner, const char* className, WNDPROC procedure,
                       const char* title, DWORD style, int x, int y, int width, int height,
                       void* self);
void destroyOwnedWindow(HWND window);
void* windowObject(HWND window, UINT message, LPARAM lParam);

}  // namespace kestrion
