// A text fitted to a fixed box, as the panel's lines need it: wrapped at
// word boundaries in the font selected into a device context, and when it
// needs more rows than the box holds, the longest start of it that fits
// with "…" after it.
//
// Contract: no errors (a box too small for anything gets "…" alone); the
// caller's thread, the device context its own.
#pragma once

#include <string>

#include "win32/win_api.h"

namespace kestrion {

// `text` as it fits `width` x `height` pixels in `dc`'s font; `cut` says
// whether it was shortened.
std::wstring fitToBox(HDC dc, const std::wstring& text, int width, int height, bool* cut);

}  // namespace kestrion
