// Locale-independent number text. The parsers first delimit the number with
// scanf's own grammar (so they stop where scanf stops, and fail where it
// fails), then let std::from_chars convert exactly that text; the printers are
// std::to_chars, which is defined as printf in the "C" locale.
#include "model/textnum.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kestrion {

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isHexDigit(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// How many leading characters of `p` match `word` (lower case), ignoring case.
std::size_t matchWord(const char* p, const char* word) {
  std::size_t n = 0;
  while (word[n] != '\0' && lower(p[n]) == word[n]) ++n;
  return n;
}

// "inf", "infinity" or "nan". scanf reads one character ahead only, so a
// word cut short ("in", "infin") is a failed match, not a shorter number.
bool scanSpecial(const char* p, float* value, const char** end) {
  if (matchWord(p, "nan") == 3) {
    *value = std::numeric_limits<float>::quiet_NaN();
    *end = p + 3;
    return true;
  }
  if (matchWord(p, "inf") != 3) return false;
  const std::size_t rest = matchWord(p + 3, "inity");
  if (rest != 0 && rest != 5) return false;
  *value = std::numeric_limits<float>::infinity();
  *end = p + 3 + rest;
  return true;
}

// Digits with an optional point and exponent, decimal or after "0x". Like
// glibc, "0x." is zero, and an exponent mark without digits is taken and
// ignored.
bool scanFinite(const char* p, float* value, const char** end) {
  const bool hex = p[0] == '0' && lower(p[1]) == 'x';
  if (hex) {
    p += 2;
    if (!isHexDigit(*p) && *p != '.') return false;
  }
  const auto isNumberDigit = hex ? isHexDigit : isDigit;
  const char* start = p;
  // Where the first non-zero digit stands, to tell overflow from underflow.
  long intDigits = 0;
  long fractionZeros = 0;
  bool anyDigit = false;
  bool nonZero = false;
  for (; isNumberDigit(*p); ++p) {
    anyDigit = true;
    nonZero = nonZero || *p != '0';
    if (nonZero) ++intDigits;
  }
  if (*p == '.') {
    for (++p; isNumberDigit(*p); ++p) {
      anyDigit = true;
      if (!nonZero && *p == '0') ++fractionZeros;
      nonZero = nonZero || *p != '0';
    }
  }
  if (!anyDigit) {
    if (!hex) return false;
    *value = 0.0f;
    *end = p;
    return true;
  }
  long exponent = 0;
  if (lower(*p) == (hex ? 'p' : 'e')) {
    ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    for (; isDigit(*p); ++p) exponent = std::min(exponent * 10 + (*p - '0'), 1000000L);
    if (negative) exponent = -exponent;
  }
  *end = p;
  const auto r =
      std::from_chars(start, p, *value, hex ? std::chars_format::hex : std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Out of range means the nearest float is 0 or infinity; which one
    // follows from the order of magnitude (float's limits lie far from 1).
    const long digitScale = hex ? 4 : 1;
    const long order =
        (intDigits > 0 ? intDigits - 1 : -(fractionZeros + 1)) * digitScale + exponent;
    *value = order >= 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    return true;
  }
  return r.ec == std::errc();
}

int copyOut(char* buf, std::size_t size, const char* text, std::size_t length) {
  if (size > 0) {
    const std::size_t n = std::min(length, size - 1);
    std::memcpy(buf, text, n);
    buf[n] = '\0';
  }
  return static_cast<int>(length);
}

int format(char* buf, std::size_t size, double value, std::chars_format fmt) {
  // Room for "%f" of the largest double: 309 digits, sign, point, 6 decimals.
  char text[400];
  const auto r = std::to_chars(text, text + sizeof text, value, fmt, 6);
  const std::size_t length = r.ec == std::errc() ? static_cast<std::size_t>(r.ptr - text) : 0;
  return copyOut(buf, size, text, length);
}

// scanFloat, also telling where the number ends.
bool scanFloatTo(const char* text, float* out, const char** end) {
  const char* p = text;
  while (isSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  float magnitude = 0.0f;
  const bool found = (lower(*p) == 'i' || lower(*p) == 'n') ? scanSpecial(p, &magnitude, end)
                                                            : scanFinite(p, &magnitude, end);
  if (!found) return false;
  *out = negative ? -magnitude : magnitude;
  return true;
}

// scanUnsigned, also telling where the number ends.
bool scanUnsignedTo(const char* text, unsigned* out, const char** end) {
  const char* p = text;
  while (isSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!isDigit(*p)) return false;
  // scanf reads an unsigned long (saturating on overflow), negates it in
  // unsigned arithmetic and keeps the low bits that fit.
  std::uint64_t value = 0;
  const auto r = std::from_chars(p, p + std::strlen(p), value);
  *end = r.ptr;
  if (r.ec == std::errc::result_out_of_range)
    value = std::numeric_limits<std::uint64_t>::max();
  else if (negative)
    value = 0 - value;
  *out = static_cast<unsigned>(value);
  return true;
}

}  // namespace

bool scanFloat(const char* text, float* out) {
  const char* end = nullptr;
  return scanFloatTo(text, out, &end);
}

bool scanUnsigned(const char* text, unsigned* out) {
  const char* end = nullptr;
  return scanUnsignedTo(text, out, &end);
}

bool readWholeFloat(const char* text, float* out) {
  const char* end = nullptr;
  float value = 0.0f;
  if (!scanFloatTo(text, &value, &end) || *end != '\0') return false;
  *out = value;
  return true;
}

bool readWholeUnsigned(const char* text, unsigned* out) {
  const char* end = nullptr;
  unsigned value = 0;
  if (!scanUnsignedTo(text, &value, &end) || *end != '\0') return false;
  *out = value;
  return true;
}

int formatG(char* buf, std::size_t size, double value) {
  return format(buf, size, value, std::chars_format::general);
}

int formatF(char* buf, std::size_t size, double value) {
  return format(buf, size, value, std::chars_format::fixed);
}

std::string shortestFloat(float value) {
  char buf[32];
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, result.ptr);
}

}  // namespace kestrion
