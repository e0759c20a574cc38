// Telling file kinds by their name's ending.
//
// Contract: ASCII case folding only; null or short names do not match.
// No state; callable from any thread.
#pragma once

namespace kestrion {

// True when `path` ends in `suffix` (lower case, e.g. ".png") in any case.
bool endsWithNoCase(const char* path, const char* suffix);

}  // namespace kestrion
