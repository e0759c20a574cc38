// The settings of `set` and `load` as text: NAME=VALUE words read through
// the settings form's own rules, and a record printed for people or as JSON.
//
// Contract:
// - Reading: each value goes into the form's control for that name, and the
//   record is read back with the form's reader, so that every number is read
//   exactly as the windows read it (first comma to a point, "%f" in the C
//   locale, at most 23 characters, 0 when there is no number). A field not
//   named keeps the empty form's value: 0, no type, no filter selected (which
//   the conversion sends as filter 1).
// - Printing: numbers in the shortest text that reads back as the same float.
// - Errors: an unknown or repeated name, or a type or filter outside its
//   choices, fails with a one-line reason.
// - Threading: no state.
#pragma once

#include <string>
#include <vector>

#include "layer3_settings.h"

namespace kestrion::cli {

bool settingsFromAssignments(const std::vector<std::string>& words, regSettings_float* out,
                             std::string& error);

// The regulator type as the form shows it: "PSD" for 1, "BPSD" for 2,
// "ON-OFF" for 3 and above, null for none (0 or below).
const char* regulName(int8_t iRegul);

// The shortest text that reads back as `value` (std::to_chars).
std::string shortestFloat(float value);
// `text` as a JSON string, quotes included.
std::string jsonString(const std::string& text);

// One NAME=VALUE line a field, in the order W, Tvz, type, K, Ti, Td, N, Beta,
// Awindup, filter, Hyst; `set` reads these lines back.
std::string formatSettingsText(const regSettings_float& s);
// One JSON object on one line with the same keys; type is null for none.
std::string formatSettingsJson(const regSettings_float& s);

}  // namespace kestrion::cli
