// The settings of `set` and `load` as text: NAME=VALUE words read through
// the settings form's own rules, and a record printed for people or as JSON.
//
// Contract:
// - Reading: each value goes into the form's control for that name, and the
//   record is read back with the form's reader, so that every number is read
//   exactly as the windows read it (first comma to a point, "%f" in the C
//   locale). Unlike the window, a value must be a number and nothing else,
//   in at most the 23 characters the form reads: "abc", "" or "12abc" is
//   refused, not read as 0 or 12. A field not named keeps the empty form's
//   value: 0, no type, no filter selected (which the conversion sends as
//   filter 1); `named` says which fields were given, for merging them into
//   the board's settings instead.
// - Printing: numbers in the shortest text that reads back as the same float.
// - Errors: an unknown or repeated name, or a type or filter outside its
//   choices, fails with a one-line reason.
// - Threading: no state.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "model/settings.h"
#include "model/textnum.h"  // shortestFloat

namespace kestrion::cli {

// The fields of a record, one bit each, in the printed order.
using SettingsFields = unsigned;

bool settingsFromAssignments(const std::vector<std::string>& words, regSettings_float* out,
                             std::string& error, SettingsFields* named = nullptr);

// `base` with the fields in `named` taken from `given`.
regSettings_float mergeSettings(const regSettings_float& base, const regSettings_float& given,
                                SettingsFields named);

// The record as the board holds it: the 14-byte image carries the
// hysteresis for ON-OFF and Ti for every other type, never both, so the
// other reads 0 (what a later load by a fresh host shows).
regSettings_float asTheImageCarries(const regSettings_float& s);

// The regulator type as the form shows it: "PSD" for 1, "BPSD" for 2,
// "ON-OFF" for 3 and above, null for none (0 or below).
const char* regulName(int8_t iRegul);

// The settings for --help, one field a line: its name, unit, range and
// grid, what it is; the type's and the filter's choices.
std::string settingsHelp();

// `value` for a JSON document: printed as shortestFloat prints it, null
// when it is not finite (JSON has no NaN or infinity).
nlohmann::ordered_json jsonNumber(float value);
// `value` on one line; bytes that are not UTF-8 (a file name may hold
// them) are printed as U+FFFD instead of failing.
std::string dumpJson(const nlohmann::ordered_json& value);

// One NAME=VALUE line a field, in the order W, Tvz, type, K, Ti, Td, N, Beta,
// Awindup, filter, Hyst; `set` reads these lines back.
std::string formatSettingsText(const regSettings_float& s);
// One JSON object on one line with the same keys; type is null for none,
// and so is a number that is not finite.
std::string formatSettingsJson(const regSettings_float& s);
nlohmann::ordered_json settingsJson(const regSettings_float& s);

}  // namespace kestrion::cli
