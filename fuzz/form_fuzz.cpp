// The form's readers and the settings conversions, fed arbitrary text and
// arbitrary floats.
//
// Input: a filter selection byte, a radio-button byte, then the texts of the
// nine settings boxes, the sample box and the file-name box, one a line.
// Each box must read as sscanf reads its first 23 characters (9 for the
// sample count) once the first comma is a point; the record must survive
// being shown and read again; the conversion must keep every value within
// what the board's fields carry and write back the value the board receives,
// to within one step of its grid. The first 44 bytes also go through the
// conversion as raw floats, NaN and infinities included.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/fake_form.h"
#include "fuzz_check.h"
#include "model/export_files.h"
#include "model/settings_form.h"
#include "model/textnum.h"

namespace kestrion::fuzz {
namespace {

using test::FakeForm;

// The form table's numeric fields, in its order: the input's first nine
// lines.
struct NumericFields {
  NumericFields() {
    for (const SettingsField& f : kSettingsFields)
      if (f.kind == FieldKind::Number) fields[count++] = &f;
  }
  const SettingsField* fields[kSettingsFieldCount] = {};
  int count = 0;
};
const NumericFields kNumbers;

bool sameFloat(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// What the form must read from a box: its first `keep` characters, the
// first comma made a point, then sscanf with `format` (the process runs in
// the "C" locale).
std::string asTyped(const std::string& text, std::size_t keep) {
  std::string cut = text.substr(0, keep);
  cut = cut.substr(0, std::strlen(cut.c_str()));
  const std::size_t comma = cut.find(',');
  if (comma != std::string::npos) cut[comma] = '.';
  return cut;
}

// The number readers agree with sscanf on any text, and the printers with
// snprintf on what they read.
void checkNumberText(const std::string& text) {
  float mine = 1.0f, theirs = 1.0f;
  const bool found = scanFloat(text.c_str(), &mine);
  FUZZ_CHECK(found == (std::sscanf(text.c_str(), "%f", &theirs) == 1));
  if (found) FUZZ_CHECK(sameFloat(mine, theirs));

  unsigned count = 7, reference = 7;
  const bool counted = scanUnsigned(text.c_str(), &count);
  FUZZ_CHECK(counted == (std::sscanf(text.c_str(), "%u", &reference) == 1));
  if (counted) FUZZ_CHECK(count == reference);

  if (!found) return;
  char a[64], b[64];
  FUZZ_CHECK(formatG(a, sizeof a, mine) == std::snprintf(b, sizeof b, "%g", mine));
  FUZZ_CHECK(std::strcmp(a, b) == 0);
  char fa[400], fb[400];
  FUZZ_CHECK(formatF(fa, sizeof fa, mine) == std::snprintf(fb, sizeof fb, "%f", mine));
  FUZZ_CHECK(std::strcmp(fa, fb) == 0);
}

// The conversion's limits, and the record written back equals, to within
// one grid step, what the board will hold.
void checkConversion(regSettings_float record) {
  const regSettings_float typed = record;
  regSettings_frac frac{};
  Settings_float2frac(&frac, &record);

  const uint16_t gains[] = {frac.iTvz, frac.iK,    frac.iTi,     frac.iTd,
                            frac.iN,   frac.iBeta, frac.iAwindup};
  for (uint16_t g : gains) FUZZ_CHECK(g <= 4095);
  FUZZ_CHECK(frac.iHyst <= 3072);
  FUZZ_CHECK(frac.iW >= -2040 && frac.iW <= 2040);
  FUZZ_CHECK(frac.iFltr <= 4);
  FUZZ_CHECK(frac.iRegul == typed.iRegul);

  regSettings_float sent{};
  Settings_frac2float2(&sent, &frac);
  for (const SettingsField& f : kSettingsFields) {
    if (f.fixed == nullptr) continue;
    const float limited = record.*f.number;
    const float asTyped = typed.*f.number;
    FUZZ_CHECK(!std::isnan(limited));
    // A value within its range is left as typed.
    if (!std::isnan(asTyped) && limited != asTyped)
      FUZZ_CHECK(asTyped > f.fixed->highest || asTyped < f.fixed->lowest);
    const double step = 1.0 / f.fixed->counts;
    FUZZ_CHECK(std::fabs(static_cast<double>(sent.*f.number) - limited) <= step * 1.0001);
  }

  // What the board holds converts to itself again, except where the
  // truncation toward zero of a negative W or the limit just below the top
  // of the 64-step grid moves it.
  regSettings_frac again{};
  regSettings_float resent = sent;
  Settings_float2frac(&again, &resent);
  if (frac.iW >= 0) FUZZ_CHECK(again.iW == frac.iW);
  FUZZ_CHECK(again.iTvz == frac.iTvz && again.iHyst == frac.iHyst);
  const uint16_t before[] = {frac.iK, frac.iTi, frac.iTd, frac.iN, frac.iBeta, frac.iAwindup};
  const uint16_t after[] = {again.iK, again.iTi, again.iTd, again.iN, again.iBeta, again.iAwindup};
  for (int i = 0; i < 6; ++i)
    if (before[i] != 4095) FUZZ_CHECK(after[i] == before[i]);
}

void checkForm(const uint8_t* data, std::size_t size) {
  if (size < 2) return;
  FakeForm form;
  FUZZ_CHECK(kNumbers.count == 9);

  form.selection = static_cast<int>(data[0] % 5) - 1;
  for (int i = 0; i < 3; ++i) form.checked[ID_PSD + i] = (data[1] >> i) & 1;

  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  std::string lines[11];
  std::size_t start = 0;
  for (std::string& line : lines) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (start < text.size()) line = text.substr(start, end - start);
    start = end + 1;
  }
  for (int i = 0; i < 9; ++i) form.texts[kNumbers.fields[i]->controlId] = lines[i];
  form.texts[ID_SAMPLES] = lines[9];
  form.texts[ID_FILE_NAME] = lines[10];

  regSettings_float record{};
  UiGetEDITboxes(form, &record);
  for (int i = 0; i < 9; ++i) {
    float expected = 0.0f;
    std::sscanf(asTyped(lines[i], 23).c_str(), "%f", &expected);
    FUZZ_CHECK(sameFloat(record.*kNumbers.fields[i]->number, expected));
    checkNumberText(lines[i]);
  }
  FUZZ_CHECK(record.iFltr == static_cast<float>(form.selection));
  const int8_t regul = (data[1] & 1) ? 1 : (data[1] & 2) ? 2 : (data[1] & 4) ? 4 : 0;
  FUZZ_CHECK(record.iRegul == regul);

  unsigned samples = 1, expectedSamples = 0;
  UiGetEDITsmplBox(form, &samples);
  std::sscanf(asTyped(lines[9], 9).c_str(), "%u", &expectedSamples);
  FUZZ_CHECK(samples == expectedSamples);

  // The name is the box's first line, whole, or refused when longer than
  // a name may be; never cut.
  char fileName[kMaxFileName + 1];
  const bool named = UiGetEDITfileBox(form, fileName);
  const std::string firstLine = lines[10].substr(0, lines[10].find_first_of("\r\n"));
  const std::string upToNul = firstLine.substr(0, std::strlen(firstLine.c_str()));
  if (upToNul.size() <= static_cast<std::size_t>(kMaxFileName)) {
    FUZZ_CHECK(named && fileName == upToNul);
  } else {
    FUZZ_CHECK(!named && fileName[0] == '\0');
  }

  checkConversion(record);

  // Shown and read again, a converted record comes back to six digits.
  regSettings_frac frac{};
  Settings_float2frac(&frac, &record);
  Settings_frac2float2(&record, &frac);
  UiSetEDITboxes(form, &record);
  regSettings_float shown{};
  UiGetEDITboxes(form, &shown);
  for (int i = 0; i < kNumbers.count; ++i) {
    const auto field = kNumbers.fields[i]->number;
    const double v = record.*field;
    FUZZ_CHECK(std::fabs(shown.*field - v) <= 5.1e-6 * std::fabs(v));
  }
  FUZZ_CHECK(shown.iRegul == record.iRegul);
  FUZZ_CHECK(shown.iFltr == (frac.iFltr <= 3 ? record.iFltr : -1.0f));
}

void checkRawFloats(const uint8_t* data, std::size_t size) {
  uint8_t bytes[44] = {};
  std::memcpy(bytes, data, std::min(size, sizeof bytes));
  regSettings_float record{};
  float values[10];
  std::memcpy(values, bytes, sizeof values);
  float regSettings_float::*fields[] = {&regSettings_float::iW,       &regSettings_float::iTvz,
                                        &regSettings_float::iK,       &regSettings_float::iTi,
                                        &regSettings_float::iTd,      &regSettings_float::iN,
                                        &regSettings_float::iBeta,    &regSettings_float::iFltr,
                                        &regSettings_float::iAwindup, &regSettings_float::iHyst};
  for (int i = 0; i < 10; ++i) record.*fields[i] = values[i];
  record.iRegul = static_cast<int8_t>(bytes[40]);
  checkConversion(record);
}

}  // namespace
}  // namespace kestrion::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  kestrion::fuzz::countInput(size);
  kestrion::fuzz::checkRawFloats(data, size);
  kestrion::fuzz::checkForm(data, size);
  return 0;
}
