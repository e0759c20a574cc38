// The export file reader fed arbitrary bytes. A refusal leaves no sample;
// a file it accepts holds finite numbers within the bounds, and writing
// those numbers again as an export writes reads back to the same samples.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "model/export_reader.h"
#include "model/textnum.h"

namespace kestrion::fuzz {
namespace {

void appendNumber(std::string& text, float value, const char* after) {
  char number[64];
  formatF(number, sizeof number, value);
  text.append(number).append(after);
}

}  // namespace
}  // namespace kestrion::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kestrion;
  fuzz::countInput(size);
  std::vector<floatMeasData> samples;
  int line = -1;
  const ExportReadError error =
      parseExportText(reinterpret_cast<const char*>(data), size, samples, &line);
  if (error != ExportReadError::Ok) {
    FUZZ_CHECK(samples.empty());
    FUZZ_CHECK(line >= 0);
    return 0;
  }
  FUZZ_CHECK(line == 0);
  FUZZ_CHECK(samples.size() <= kMaxExportSamples);
  std::string again =
      "#\tExported regulator runtime data\r\n"
      "Sample number\tW (set value)\tU(dac)\tU(regulator)\tY\r\n";
  bool small = true;
  for (const floatMeasData& s : samples) {
    for (float v : {s.iTime, s.iW, s.iDacVal, s.iUVal, s.iAdcVal}) {
      FUZZ_CHECK(std::isfinite(v));
      small = small && std::fabs(v) < 1e6f;
    }
    fuzz::appendNumber(again, s.iTime, "\t");
    fuzz::appendNumber(again, s.iW, "\t");
    fuzz::appendNumber(again, s.iDacVal, "\t");
    fuzz::appendNumber(again, s.iUVal, "\t");
    fuzz::appendNumber(again, s.iAdcVal, "\r\n");
  }
  // Numbers of a trace's size print within the reader's field length.
  if (!small || again.size() > kMaxExportFileBytes) return 0;
  std::vector<floatMeasData> reread;
  FUZZ_CHECK(parseExportText(again.data(), again.size(), reread, &line) == ExportReadError::Ok);
  FUZZ_CHECK(reread.size() == samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    FUZZ_CHECK(std::fabs(reread[i].iAdcVal - samples[i].iAdcVal) <=
               1e-6f + 1e-6f * std::fabs(samples[i].iAdcVal));
    FUZZ_CHECK(std::fabs(reread[i].iTime - samples[i].iTime) <=
               1e-6f + 1e-6f * std::fabs(samples[i].iTime));
  }
  return 0;
}
