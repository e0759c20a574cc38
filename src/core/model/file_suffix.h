// Telling file kinds by their name's ending.
//
// Contract: ASCII case folding only; null or short names do not match.
// No state; callable from any thread.
#pragma once

#include <string>

namespace kestrion {

// True when `path` ends in `suffix` (lower case, e.g. ".png") in any case.
bool endsWithNoCase(const char* path, const char* suffix);

// `path` with the extension of its last name replaced by `extension` (".png"),
// or with it added when the name has none: "Ht.txt" -> "Ht.png",
// "runs.d/Ht" -> "runs.d/Ht.png". A leading dot is no extension (".txt").
std::string withExtension(const char* path, const char* extension);

}  // namespace kestrion
