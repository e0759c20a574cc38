// Export files read back, strictly and within bounds.
#include "model/export_reader.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/converter_scale.h"
#include "model/textnum.h"

namespace kestrion {

namespace {

// Compared byte for byte, tabs included. The array also holds a terminating zero, so the length to
// match is sizeof minus one.
constexpr char kHeader[] = "Sample number\tW (set value)\tU(dac)\tU(regulator)\tY";
constexpr int kColumns = 5;
// "%f" of a 12-bit reading in volts needs a handful; generous for hand edits.
constexpr std::size_t kMaxNumberLength = 40;

// One line without its end (LF, and a CR before it).
struct Line {
  // Points into the caller's text, which must outlive the Line. The bytes are not zero-terminated,
  // so length is their only bound.
  const char* begin;
  std::size_t length;
};

// Takes the next line from [*at, end); false when there is none left.
bool nextLine(const char*& at, const char* end, Line& line) {
  if (at >= end) return false;
  // The last line may lack its LF and then runs to end. "a\r\nb" gives "a", then "b"; a closing LF
  // gives no extra empty line, because at has then reached end.
  const char* stop = static_cast<const char*>(std::memchr(at, '\n', end - at));
  const char* next = stop == nullptr ? end : stop + 1;
  if (stop == nullptr) stop = end;
  // The stop > at test keeps an empty line from looking at the byte before its start. One CR at
  // most is dropped; another stays in the line and makes its last number fail.
  if (stop > at && stop[-1] == '\r') --stop;
  line = Line{at, static_cast<std::size_t>(stop - at)};
  at = next;
  return true;
}

// A sign, digits, and a fraction after a point or a comma: what "%f" writes,
// in either decimal convention. Nothing else, so that a damaged field is
// refused rather than read as part of a number.
bool parseNumber(const char* begin, std::size_t length, float* out) {
  // This bound is also what keeps text[length] below inside the array of kMaxNumberLength + 1.
  if (length == 0 || length > kMaxNumberLength) return false;
  char text[kMaxNumberLength + 1];
  std::size_t i = 0;
  if (begin[0] == '-' || begin[0] == '+') {
    text[0] = begin[0];
    i = 1;
  }
  int digits = 0;
  bool separator = false;
  for (; i < length; ++i) {
    const char c = begin[i];
    if (c >= '0' && c <= '9') {
      text[i] = c;
      ++digits;
    } else if ((c == '.' || c == ',') && !separator) {
      // Both conventions reach scanFloat as a point. A second separator falls through to the
      // refusal, so "1,234.5" is not read as a number.
      text[i] = '.';
      separator = true;
    } else {
      return false;
    }
  }
  text[length] = '\0';
  float value = 0;
  // A lone "-" or "." passes the loop and is caught by the digit count. Forty digits can exceed a
  // float's range, hence the finite check.
  if (digits == 0 || !scanFloat(text, &value) || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

// The converters read 0..4095 counts around kConverterZeroCounts; W is
// kept in the same counts.
constexpr double kLowestVolts = -kConverterZeroCounts * kVoltsPerCount - kExportValueMarginVolts;
// With the margin the limits are about -13.04 V (-2047 / 170 - 1) and 13.05 V (2048 / 170 + 1).
constexpr double kHighestVolts =
    (4095 - kConverterZeroCounts) * kVoltsPerCount + kExportValueMarginVolts;

bool withinRange(float volts) {
  return volts >= kLowestVolts && volts <= kHighestVolts;
}

// Splits the line at its tabs and fills sample only once all five fields have parsed; on false it
// is untouched.
bool parseSample(const Line& line, floatMeasData& sample) {
  float values[kColumns];
  const char* at = line.begin;
  const char* end = line.begin + line.length;
  for (int column = 0; column < kColumns; ++column) {
    const char* tab = static_cast<const char*>(std::memchr(at, '\t', end - at));
    const char* stop = tab == nullptr ? end : tab;
    // A tab must follow every column but the last. Four fields fail at column 3, where the tab is
    // missing; six fail at column 4, where one is found.
    if ((tab == nullptr) != (column == kColumns - 1)) return false;
    if (!parseNumber(at, stop - at, &values[column])) return false;
    at = stop + 1;
  }
  sample = floatMeasData{};
  sample.iTime = values[0];
  sample.iW = values[1];
  sample.iDacVal = values[2];
  sample.iUVal = values[3];
  sample.iAdcVal = values[4];
  sample.iReceived = true;
  return true;
}

// Shared exit for parse errors: samples already collected are dropped, so a caller never sees part
// of a trace.
ExportReadError fail(ExportReadError error, int at, int* line,
                     std::vector<floatMeasData>& samples) {
  samples.clear();
  if (line != nullptr) *line = at;
  return error;
}

}  // namespace

const char* exportReadErrorText(ExportReadError error) {
  switch (error) {
    case ExportReadError::Ok:
      return "The export file was read.";
    case ExportReadError::NoSuchFile:
      return "No such file.";
    case ExportReadError::NotAFile:
      return "Not a plain file: only export files are read.";
    case ExportReadError::CannotOpen:
      return "The export file cannot be read.";
    case ExportReadError::TooLarge:
      return "The file is too large for an export file.";
    case ExportReadError::NoCommentLine:
      return "The file does not start with a comment line.";
    case ExportReadError::BadHeader:
      return "The second line is not the export's column names.";
    case ExportReadError::BadLine:
      return "A sample line does not hold five numbers.";
    case ExportReadError::TooManySamples:
      return "The file holds more samples than a trace can.";
    case ExportReadError::BadSampleNumber:
      return "A sample number is negative or not whole.";
    case ExportReadError::OutOfOrder:
      return "A sample number is not above the one before it.";
    case ExportReadError::OutOfRange:
      return "A value lies beyond the converters' range.";
  }
  // Reached only by a value outside the enum. Without a default case, compilers can warn when a
  // new error has no sentence.
  return "Unknown error.";
}

ExportReadError parseExportText(const char* text, std::size_t size,
                                std::vector<floatMeasData>& samples, int* line) {
  samples.clear();
  if (line != nullptr) *line = 0;
  if (size > kMaxExportFileBytes) return fail(ExportReadError::TooLarge, 0, line, samples);
  const char* at = text;
  const char* end = text + size;
  Line current{};
  // The length is tested before begin[0], since an empty line has no byte of its own to look at.
  if (!nextLine(at, end, current) || current.length == 0 || current.begin[0] != '#')
    return fail(ExportReadError::NoCommentLine, 1, line, samples);
  if (!nextLine(at, end, current) || current.length != sizeof kHeader - 1 ||
      std::memcmp(current.begin, kHeader, current.length) != 0)
    return fail(ExportReadError::BadHeader, 2, line, samples);
  for (int number = 3; nextLine(at, end, current); ++number) {
    // Empty lines may close the file (an editor's last newline), nothing else.
    if (current.length == 0) {
      Line rest{};
      // Looks through the rest so that the text after the gap is blamed, not the gap: empty at 10
      // and 11, text at 12, reports 12.
      for (int later = number + 1; nextLine(at, end, rest); ++later)
        if (rest.length != 0) return fail(ExportReadError::BadLine, later, line, samples);
      break;
    }
    // Tested before parsing, so the 4097th sample line is refused whatever it holds, while empty
    // lines after the 4096th still pass.
    if (samples.size() == kMaxExportSamples)
      return fail(ExportReadError::TooManySamples, number, line, samples);
    floatMeasData sample;
    if (!parseSample(current, sample)) return fail(ExportReadError::BadLine, number, line, samples);
    if (sample.iTime < 0 || sample.iTime != std::floor(sample.iTime))
      return fail(ExportReadError::BadSampleNumber, number, line, samples);
    // Gaps are accepted: 1 then 5 passes, 5 then 5 does not.
    if (!samples.empty() && !(sample.iTime > samples.back().iTime))
      return fail(ExportReadError::OutOfOrder, number, line, samples);
    if (!withinRange(sample.iW) || !withinRange(sample.iDacVal) || !withinRange(sample.iUVal) ||
        !withinRange(sample.iAdcVal))
      return fail(ExportReadError::OutOfRange, number, line, samples);
    samples.push_back(sample);
  }
  // A file with only the comment and the column names is also Ok, with samples empty.
  return ExportReadError::Ok;
}

ExportReadError checkPlainFile(const char* path, ExportFiles& files) {
  switch (files.kindOf(path)) {
    case PathKind::PlainFile:
      return ExportReadError::Ok;
    case PathKind::Missing:
      return ExportReadError::NoSuchFile;
    case PathKind::NotAFile:
      return ExportReadError::NotAFile;
    case PathKind::Unknown:
      break;
  }
  return ExportReadError::CannotOpen;
}

ExportReadError readExportFile(const char* path, ExportFiles& files,
                               std::vector<floatMeasData>& samples, int* line) {
  samples.clear();
  if (line != nullptr) *line = 0;
  // Errors found before parsing leave the line at 0, as no line is to blame.
  const ExportReadError plain = checkPlainFile(path, files);
  if (plain != ExportReadError::Ok) return plain;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return ExportReadError::CannotOpen;
  // One byte more than the bound tells a file at the bound from a longer one.
  std::string text(kMaxExportFileBytes + 1, '\0');
  const std::size_t got = std::fread(&text[0], 1, text.size(), file);
  // A short read is the normal case, so only ferror tells a failure from the end of the file. It
  // has to be asked before fclose ends the stream.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return ExportReadError::CannotOpen;
  // Passes got, not text.size(), so the zero padding is not parsed. A longer file fills the whole
  // buffer and is refused there as TooLarge.
  return parseExportText(text.data(), got, samples, line);
}

}  // namespace kestrion
