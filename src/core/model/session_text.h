// The window's last session as text: `key=value` lines under `[section]`
// headers, the settings-file form the Qt toolkit reads and writes, so that
// a store written by an earlier version still reads. A key in a section is
// read as "section/key"; `[General]` and the lines before any header have
// no prefix. Values are quoted where they hold ';', ',', '=', '"' or outer
// blanks, with backslash escapes ("\\", "\"", "\n", "\r", "\t", "\xHHHH");
// a value that begins with '@' is written "@@".
//
// Contract:
// - parseSessionText: a text larger than kMaxSessionBytes is refused unread
//   (TooLarge); one without "format" equal to kSessionFormat is Foreign,
//   whatever else it holds; one with a line that is neither a header, a
//   comment (';' or '#'), blank nor `key=value` is Malformed. Only None
//   fills `*values`; a key given twice keeps its last value.
// - sessionText writes the values in the order given, `format` first,
//   under `[General]`, each line ended by `lineEnd`.
// - Threading: pure functions, any thread.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kestrion {

// Raised when the keys or their meaning change; other formats are not read.
constexpr int kSessionFormat = 1;
// What a window writes is a few hundred bytes; past this it is no session
// of ours, and it is not read whole.
constexpr std::size_t kMaxSessionBytes = 64 * 1024;

enum class SessionTextError { None, TooLarge, Foreign, Malformed };

using SessionValues = std::map<std::string, std::string>;
using SessionLines = std::vector<std::pair<std::string, std::string>>;

SessionTextError parseSessionText(const std::string& text, SessionValues* values);
std::string sessionText(const SessionLines& values, const char* lineEnd);

}  // namespace kestrion
