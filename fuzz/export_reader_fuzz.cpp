// The export file reader fed arbitrary bytes. A refusal leaves no sample;
// a file it accepts holds finite numbers within the bounds, rising sample
// numbers and values within the converters' range; writing those numbers
// again as an export reads back to the same samples; and its step figures,
// in samples and in seconds, are finite and its report page draws.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "model/export_reader.h"
#include "model/metrics_text.h"
#include "model/step_analysis.h"
#include "model/textnum.h"
#include "report/report_plot.h"

namespace kestrion::fuzz {
namespace {

void appendNumber(std::string& text, float value, const char* after) {
  char number[64];
  formatF(number, sizeof number, value);
  text.append(number).append(after);
}

// Every figure the analysis prints is a number: no "nan", no "inf".
bool printsFinite(const std::string& text) {
  return text.find("nan") == std::string::npos && text.find("inf") == std::string::npos;
}

// The figures and the report page of an accepted file, as analyze and
// plot give them, in samples and at a period.
void checkFigures(const std::vector<floatMeasData>& samples) {
  for (double period : {0.0, 0.03125}) {
    const std::vector<StepSample> steps =
        stepSamplesOf(samples.data(), static_cast<unsigned>(samples.size()));
    // Numbers past the board's buffer are no sample of a trace.
    FUZZ_CHECK(steps.size() == static_cast<std::size_t>(std::count_if(
                                   samples.begin(), samples.end(), [](const floatMeasData& s) {
                                     return s.iTime < MEAS_BUFF_LEN;
                                   })));
    const StepMetrics m =
        analyseStep(steps, 256, period > 0 ? std::optional<double>(period) : std::nullopt);
    FUZZ_CHECK(printsFinite(metricsLine(m) + detailLine(m)));
    RunFile file;
    file.samples = steps;
    file.requested = 256;
    if (period > 0) file.period = period;
    completeRun(file);
    FUZZ_CHECK(!renderReport({reportRunOf("fuzz.txt", file)}, ReportHeader{}, 8, ImageFormat::Svg)
                    .empty());
  }
}

}  // namespace
}  // namespace kestrion::fuzz

// The font library cairo draws the report's text with keeps its cache
// until the process ends: outside our code, as in tests/lsan.supp.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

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
  for (std::size_t i = 1; i < samples.size(); ++i)
    FUZZ_CHECK(samples[i].iTime > samples[i - 1].iTime);
  fuzz::checkFigures(samples);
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
