#include "win32/text_fit.h"

namespace kestrion {

namespace {

constexpr UINT kFormat = DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;

bool fits(HDC dc, const std::wstring& text, int width, int height) {
  RECT box{0, 0, width, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, kFormat);
  return box.bottom <= height && box.right <= width;
}

}  // namespace

std::wstring fitToBox(HDC dc, const std::wstring& text, int width, int height, bool* cut) {
  *cut = false;
  if (fits(dc, text, width, height)) return text;
  *cut = true;
  // The longest start that fits with the ellipsis: fitting only shrinks as
  // the start grows, so halving finds it.
  std::size_t low = 0, high = text.size();
  while (low < high) {
    const std::size_t middle = (low + high + 1) / 2;
    if (fits(dc, text.substr(0, middle) + L"\u2026", width, height))
      low = middle;
    else
      high = middle - 1;
  }
  std::wstring start = text.substr(0, low);
  // Never half a surrogate pair, nor a blank before the ellipsis.
  if (!start.empty() && start.back() >= 0xD800 && start.back() <= 0xDBFF) start.pop_back();
  while (!start.empty() && start.back() == L' ') start.pop_back();
  return start + L"\u2026";
}

}  // namespace kestrion
