// UTF-8, the core's text, as the UTF-16 that the wide Win32 calls take.
//
// Contract: text that is not valid UTF-8 converts with U+FFFD for the bad
// bytes (the system's rule); null reads as empty. Threading: any thread.
#pragma once

#include <string>

namespace kestrion {

std::wstring wideOfUtf8(const char* utf8);

}  // namespace kestrion
