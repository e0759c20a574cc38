// Number text in one grammar on every platform, whatever the process locale:
// the form reads "1.5" and the export writes "1.500000" also after a toolkit
// has switched the process to a decimal-comma locale.
//
// Contract:
// - The parsers read a number at the start of `text` exactly as sscanf's
//   "%f" and "%u" do in the "C" locale, and stop at the first character that
//   cannot continue it. They return true and set *out when a number was
//   found; otherwise *out is left as it was.
// - The printers write like snprintf's "%g" and "%f" in the "C" locale: at
//   most size - 1 characters and a terminator, and they return the length the
//   whole text has.
// - Threading: no state; callable from any thread.
#pragma once

#include <cstddef>
#include <string>

namespace kestrion {

// Leading white space, a sign, then decimal or hexadecimal ("0x") digits with
// an optional point and exponent, or "inf", "infinity", "nan".
bool scanFloat(const char* text, float* out);
// Leading white space, a sign, decimal digits. A minus negates in unsigned
// arithmetic, as scanf does: "-5" reads as 4294967291.
bool scanUnsigned(const char* text, unsigned* out);

// The same readers for a value that must be all of `text` (an option of a
// command line): false, and *out left as it was, when anything follows the
// number.
bool readWholeFloat(const char* text, float* out);
bool readWholeUnsigned(const char* text, unsigned* out);

int formatG(char* buf, std::size_t size, double value);
int formatF(char* buf, std::size_t size, double value);

// The shortest text that reads back as `value` (std::to_chars).
std::string shortestFloat(float value);

}  // namespace kestrion
