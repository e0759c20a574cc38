// UTF-8 text as the wide (UTF-16) text of the W functions.
//
// Contract: bytes that are not UTF-8 become U+FFFD; null reads as empty.
// Any thread.
#pragma once

#include <string>

namespace kestrion {

std::wstring wideOf(const char* utf8);

}  // namespace kestrion
