// Reading export files back: the tab-separated trace this program writes (a
// comment line, the column names, then one line a sample of five numbers:
// sample number, W, U(dac), U(regulator), Y). Lines may end in CR LF or LF,
// and a number may carry a decimal point or a decimal comma, so files that
// went through a spreadsheet or an editor still read.
//
// Contract:
// - Strict: sample numbers are whole, from 0, and rise from line to line
//   (none repeated); every value lies within the converters' range, with a
//   margin of kExportValueMarginVolts for hand edits.
// - Only a plain file is read: a FIFO is refused, never waited on.
// - Bounded: at most kMaxExportFileBytes of input and kMaxExportSamples
//   samples; anything longer is refused, not cut.
// - On any error the output is left empty and, where a line is to blame,
//   its number (from 1) is given.
// - Threading: no state; callable from any thread.
#pragma once

#include <cstddef>
#include <vector>

#include "model/board_records.h"
#include "model/export_files.h"

namespace kestrion {

enum class ExportReadError {
  Ok,
  NoSuchFile,       // nothing of that name
  NotAFile,         // a folder, a FIFO, a device: not read
  CannotOpen,       // the file cannot be opened or read
  TooLarge,         // more than kMaxExportFileBytes
  NoCommentLine,    // the first line does not start with '#'
  BadHeader,        // the second line is not the five column names
  BadLine,          // a sample line without five numbers
  TooManySamples,   // more than kMaxExportSamples
  BadSampleNumber,  // a sample number that is negative or not whole
  OutOfOrder,       // a sample number not above the one before (repeated or going back)
  OutOfRange,       // a value beyond what the converters can give, margin included
};

constexpr std::size_t kMaxExportFileBytes = 1 << 20;
constexpr std::size_t kMaxExportSamples = 4096;
// How far past the converters' range a value may lie, in volts.
constexpr double kExportValueMarginVolts = 1.0;

// A sentence for the user, without a trailing newline.
const char* exportReadErrorText(ExportReadError error);

// Parses `size` bytes of export text into `samples` (iTime, iW, iDacVal,
// iUVal, iAdcVal; iReceived set). `line` gets the line at fault, or 0.
ExportReadError parseExportText(const char* text, std::size_t size,
                                std::vector<floatMeasData>& samples, int* line);
// Ok for a plain file as `files` tells it; NoSuchFile, NotAFile (never
// opened, so a FIFO does not wait for a writer) or CannotOpen otherwise.
ExportReadError checkPlainFile(const char* path, ExportFiles& files);
ExportReadError readExportFile(const char* path, ExportFiles& files,
                               std::vector<floatMeasData>& samples, int* line);

}  // namespace kestrion
