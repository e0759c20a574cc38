/*
 * Measures the text first, then converts it into a string of that size.
 */
#include "win32/wide_text.h"

#include <windows.h>

namespace kestrion {

std::wstring wideOfUtf8(const char* utf8) {
  if (utf8 == nullptr) return std::wstring();
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), length);
  // Given -1, the call counts the terminating null: "abc" measures 4 and keeps 3.
  out.resize(static_cast<std::size_t>(length - 1));
  return out;
}

}  // namespace kestrion
