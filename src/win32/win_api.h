// <windows.h> for this folder. The core's interfaces have members named like
// Win32 functions that <windows.h> turns into macros (DrawText,
// GetWindowText, SetDlgItemText); those macros go, so that every file sees
// the members by their own names. The A functions are called by name.
//
// Contract: the one way into <windows.h> for src/win32 and its tests;
// WIN32_LEAN_AND_MEAN and NOMINMAX come from the build.
#pragma once

#include <windows.h>

#undef DrawText
#undef GetWindowText
#undef SetDlgItemText
