// <windows.h> for this folder. The core's interfaces have members named like
// Win32 functions that <windows.h> turns into macros (DrawText,
// GetWindowText, SetDlgItemText); those macros go, so that every file sees
// the members by their own names. The A functions are called by name.
#pragma once

#include <windows.h>

#undef DrawText
#undef GetWindowText
#undef SetDlgItemText
