// The settings form: reading the controls into a settings record and
// showing a record in them. Numbers are read and written with the core's own
// conversions, so the form behaves the same in every locale.
#include "model/settings_form.h"

#include <cstring>

#include "model/export_files.h"
#include "model/textnum.h"

namespace kestrion {

namespace {

// Each numeric box is read through this many bytes, so at most 23
// characters of its text count.
constexpr int kNumberBufferSize = 24;
// The sample count takes at most 9 characters.
constexpr int kSampleQuerySize = 10;

// The numbers read before the filter and the type; the rest after them.
constexpr int kNumbersBeforeChoices = 7;

// A decimal comma is accepted: the first comma counts as the point.
void firstCommaToPoint(char* text) {
  if (char* comma = std::strchr(text, ',')) *comma = '.';
}

// The combo box index for iFltr, toward zero; anything outside the four
// entries selects none.
int filterIndex(float fltr) {
  return fltr > -1.0f && fltr < static_cast<float>(kFilterChoices) ? static_cast<int>(fltr) : -1;
}

}  // namespace

void UiGetEDITboxes(FormView& form, regSettings_float* aPregSettings) {
  // The numeric fields from the `from`-th to before the `to`-th, in table
  // order.
  const auto readNumbers = [&](int from, int to) {
    int number = 0;
    for (const SettingsField& field : kSettingsFields) {
      if (field.kind != FieldKind::Number) continue;
      if (number >= from && number < to) {
        char text[kNumberBufferSize] = {};
        form.GetWindowText(field.controlId, text, kNumberBufferSize);
        text[kNumberBufferSize - 1] = '\0';
        firstCommaToPoint(text);
        scanFloat(text, &(aPregSettings->*field.number));
      }
      ++number;
    }
  };
  readNumbers(0, kNumbersBeforeChoices);

  aPregSettings->iFltr = static_cast<float>(form.GetComboSelection(ID_FILTER));
  for (const RegulatorType& type : kRegulatorTypes) {
    if (form.IsDlgButtonChecked(type.buttonId) == 1) {
      aPregSettings->iRegul = type.value;
      break;
    }
  }

  readNumbers(kNumbersBeforeChoices, static_cast<int>(kSettingsFieldCount));
}

void UiSetEDITboxes(FormView& form, const regSettings_float* aPregSettings) {
  for (const SettingsField& field : kSettingsFields) {
    if (field.kind != FieldKind::Number) continue;
    char text[kNumberBufferSize];
    formatG(text, sizeof text, aPregSettings->*field.number);
    form.SetDlgItemText(field.controlId, text);
  }
  form.SetComboSelection(ID_FILTER, filterIndex(aPregSettings->iFltr));
  // No type checks an identifier below the range, which clears all three.
  const RegulatorType* type = shownRegulatorType(aPregSettings->iRegul);
  form.CheckRadioButton(ID_PSD, ID_ONOFF, type ? type->buttonId : ID_PSD - 1);
}

void UiGetEDITsmplBox(FormView& form, unsigned* aSmpls) {
  char text[kNumberBufferSize] = {};
  form.GetWindowText(ID_SAMPLES, text, kSampleQuerySize);
  text[kNumberBufferSize - 1] = '\0';
  firstCommaToPoint(text);
  unsigned count = 0;
  scanUnsigned(text, &count);
  *aSmpls = count;
}

bool UiGetEDITfileBox(FormView& form, char* afileName) {
  // As typed: a comma in a file name is part of the name. One character more
  // than a name may have tells a longer one, which is refused, not cut.
  char typed[kMaxFileName + 2];
  form.GetWindowText(ID_FILE_NAME, typed, sizeof typed);
  // A multi-line box takes Enter as CR LF: the name is the first line.
  typed[std::strcspn(typed, "\r\n")] = '\0';
  if (std::strlen(typed) > static_cast<std::size_t>(kMaxFileName)) {
    afileName[0] = '\0';
    return false;
  }
  std::strcpy(afileName, typed);
  return true;
}

void UiGetEDITBoxText(FormView& form, char* buff, int aId, int aTxtLen) {
  if (aTxtLen <= 0) return;
  if (aTxtLen > 1) form.GetWindowText(aId, buff, aTxtLen - 1);
  buff[aTxtLen - 1] = '\0';
}

}  // namespace kestrion
