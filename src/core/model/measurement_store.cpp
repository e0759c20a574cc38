// The measurement store in volts, and its export file.
#include "model/measurement_store.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/atomic_file.h"
#include "model/converter_scale.h"
#include "model/textnum.h"

namespace kestrion {

namespace {

floatMeasData toVolts(const MeasData& raw) {
  floatMeasData out{};
  out.iAdcVal = static_cast<float>((raw.iAdcVal - kConverterZeroCounts) / kCountsPerVolt);
  out.iTime = raw.iTime;
  out.iDacVal = static_cast<float>((raw.iDacVal - kConverterZeroCounts) / kCountsPerVolt);
  out.iW = static_cast<float>(raw.iW / kCountsPerVolt);
  return out;  // iUVal has no source in the sample stream and stays 0
}

constexpr char kExportHeader[] =
    "#\tExported regulator runtime data\r\n"
    "Sample number\tW (set value)\tU(dac)\tU(regulator)\tY\r\n";

void appendNumber(std::string& text, double value, const char* after) {
  char number[64];  // "%f" of any float fits
  formatF(number, sizeof number, value);
  text.append(number).append(after);
}

}  // namespace

MeasurementStore::~MeasurementStore() {
  std::free(fltMeasData);
}

void MeasurementStore::UiStoMeasData(const MeasData* aData) {
  if (aData == nullptr) return;
  std::free(fltMeasData);
  fltMeasData = nullptr;
  numMeasPoints = 0;

  // All 256 entries count: the end marker never fills one, so a sample with
  // id 255 is a real sample.
  unsigned received = 0;
  for (int i = 0; i < MEAS_BUFF_LEN; ++i) received += aData[i].iReceived ? 1 : 0;
  if (received == 0) return;
  auto* records = static_cast<floatMeasData*>(std::calloc(received, sizeof(floatMeasData)));
  if (records == nullptr) return;
  unsigned next = 0;
  for (int i = 0; i < MEAS_BUFF_LEN; ++i)
    if (aData[i].iReceived) records[next++] = toVolts(aData[i]);
  fltMeasData = records;
  numMeasPoints = received;
}

bool MeasurementStore::doExportDataFile(const char* aFileName, ExportFiles& files,
                                        int* systemError) {
  // The whole file is composed first, so that it reaches the disk in one
  // write and nothing can fail half-way through formatting.
  std::string text = kExportHeader;
  for (unsigned i = 0; i < numMeasPoints; ++i) {
    const floatMeasData& r = fltMeasData[i];
    appendNumber(text, r.iTime, "\t");
    appendNumber(text, r.iW, "\t");
    appendNumber(text, r.iDacVal, "\t");
    appendNumber(text, r.iUVal, "\t");
    appendNumber(text, r.iAdcVal, "\r\n");
  }
  return writeFileAtomically(aFileName, text.data(), text.size(), files, systemError);
}

}  // namespace kestrion
