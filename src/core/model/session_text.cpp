/*
 * Turns session values into settings-file text and back. Reading splits the text into lines, trims
 * each, tracks the current section and decodes the value into a local map, which reaches the
 * caller only once the format and the line syntax have passed. Writing goes over the values once
 * for the keys without a section and then once per section, encoding each value. The encoder and
 * the decoder must change together, since each escape written has to be resolved on reading.
 */
#include "model/session_text.h"

#include <cstdio>
#include <cstdlib>

namespace kestrion {

namespace {

// Strips spaces and tabs only. Once a first other character is found, a last one exists too, so
// the length cannot go wrong.
std::string trimmed(const std::string& s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The caller passes at most four hex digits, so three bytes are enough. 0xE9 becomes C3 A9, and
// 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, unsigned long code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The value as written: quotes dropped, escapes resolved.
std::string decoded(const std::string& raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '"') continue;
    // A backslash at the very end has nothing to escape and is kept as a character.
    if (c != '\\' || i + 1 == raw.size()) {
      out += c;
      continue;
    }
    const char e = raw[++i];
    switch (e) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'x': {
        // Takes up to four hex digits after the 'x': "\x00e9z" uses 00e9 and leaves the z as text.
        std::size_t end = i + 1;
        while (end < raw.size() && end < i + 5 && isHexDigit(raw[end])) ++end;
        appendUtf8(out, std::strtoul(raw.substr(i + 1, end - i - 1).c_str(), nullptr, 16));
        // Steps back by one because the loop's ++i then lands on the first character after the
        // digits.
        i = end - 1;
        break;
      }
      default:
        out += e;  // "\\", "\"" and the rest stand for themselves
    }
  }
  return out;
}

std::string encoded(const std::string& value) {
  std::string out;
  // Outer spaces need quotes because the reader trims the raw value before decoding it. Outer tabs
  // need none, as they are written as "\t".
  bool quote = !value.empty() && (value.front() == ' ' || value.back() == ' ');
  if (!value.empty() && value.front() == '@') out += '@';
  for (const char c : value) {
    switch (c) {
      case ';':
      case ',':
      case '=':
        quote = true;
        out += c;
        break;
      case '"':
      case '\\':
        out += '\\';
        out += c;
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // The cast keeps bytes from 0x80 up, such as those of UTF-8 text, out of this branch where
        // char is signed; they are written unchanged.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char hex[8];
          // Always four digits, the most the reader takes, so a hex digit that follows in the text
          // is not swallowed: byte 1 before 'a' is "\x0001a". With the closing zero this needs 7
          // of the 8 bytes.
          std::snprintf(hex, sizeof hex, "\\x%04x", static_cast<unsigned>(c));
          out += hex;
        } else {
          out += c;
        }
    }
  }
  return quote ? '"' + out + '"' : out;
}

}  // namespace

SessionTextError parseSessionText(const std::string& text, SessionValues* values) {
  if (text.size() > kMaxSessionBytes) return SessionTextError::TooLarge;
  SessionValues read;
  std::string section;
  bool malformed = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // The last line may lack a line end; `at` then becomes size + 1, which ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(at, end - at);
    at = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string line = trimmed(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = trimmed(line.substr(1, line.size() - 2));
      if (section == "General") section.clear();
      continue;
    }
    const std::size_t equals = line.find('=');
    const std::string key = trimmed(line.substr(0, equals));
    if (equals == std::string::npos || key.empty()) {
      // Only noted, not returned at once, because a text of another format must come out as
      // Foreign even when it has such lines.
      malformed = true;
      continue;
    }
    // Trimming comes before decoding, so blanks inside the quotes survive.
    std::string value = decoded(trimmed(line.substr(equals + 1)));
    // '@' marks the toolkit's typed values; "@@" is a text's own '@'.
    if (!value.empty() && value[0] == '@') {
      // A single '@' skips the entry without an error, while "@@home" is stored as "@home".
      if (value.compare(0, 2, "@@") != 0) continue;
      value.erase(0, 1);
    }
    // Key "x" under [win] is stored as "win/x"; assignment lets a later line replace an earlier
    // one.
    read[section.empty() ? key : section + "/" + key] = value;
  }
  const auto format = read.find("format");
  if (format == read.end() || format->second != std::to_string(kSessionFormat))
    return SessionTextError::Foreign;
  if (malformed) return SessionTextError::Malformed;
  *values = std::move(read);
  return SessionTextError::None;
}

std::string sessionText(const SessionLines& values, const char* lineEnd) {
  // Keys without a section first, then each section in the order met.
  std::string text =
      std::string("[General]") + lineEnd + "format=" + std::to_string(kSessionFormat) + lineEnd;
  std::vector<std::string> sections;
  // Keys without a section must all come before the first header, or they would be read back as
  // part of that section. This pass also collects the section names, each once.
  for (const auto& [key, value] : values) {
    const std::size_t slash = key.find('/');
    if (slash == std::string::npos) {
      text += key + "=" + encoded(value) + lineEnd;
    } else {
      // Only the first slash splits: "win/a/b" is written as "a/b" under [win] and reads back
      // whole.
      const std::string section = key.substr(0, slash);
      bool known = false;
      for (const std::string& s : sections) known = known || s == section;
      if (!known) sections.push_back(section);
    }
  }
  for (const std::string& section : sections) {
    text += lineEnd + ("[" + section + "]") + lineEnd;
    for (const auto& [key, value] : values)
      if (key.compare(0, section.size() + 1, section + "/") == 0)
        text += key.substr(section.size() + 1) + "=" + encoded(value) + lineEnd;
  }
  return text;
}

}  // namespace kestrion
