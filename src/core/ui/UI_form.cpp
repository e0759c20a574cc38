// The settings form: reading the controls into a settings record and showing
// a record in them. Numbers are read and written with the core's own
// conversions, so the form behaves the same in every locale.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "UI_window.h"
#include "layout.h"
#include "textnum.h"

namespace kestrion {

namespace {

// Each numeric box is read through this many bytes, so at most 23
// characters of its text count.
constexpr int kNumberBufferSize = 24;
// The sample count takes at most 9 characters.
constexpr int kSampleQuerySize = 10;

struct NumericBox {
  int id;
  float regSettings_float::*field;
};

// In the order the form shows them. Reading goes through the first seven,
// then the filter and the regulator type, then the last two.
constexpr NumericBox kNumericBoxes[] = {
    {ID_W, &regSettings_float::iW},       {ID_TVZ, &regSettings_float::iTvz},
    {ID_K, &regSettings_float::iK},       {ID_TI, &regSettings_float::iTi},
    {ID_TD, &regSettings_float::iTd},     {ID_N, &regSettings_float::iN},
    {ID_BETA, &regSettings_float::iBeta}, {ID_AWINDUP, &regSettings_float::iAwindup},
    {ID_HYST, &regSettings_float::iHyst},
};
constexpr int kBoxesBeforeFilter = 7;

constexpr int kRegulatorButtons[] = {ID_PSD, ID_BPSD, ID_ONOFF};

// A decimal comma is accepted: the first comma counts as the point.
void firstCommaToPoint(char* text) {
  if (char* comma = std::strchr(text, ',')) *comma = '.';
}

// The combo box index for iFltr, toward zero; anything outside the four
// entries selects none.
int filterIndex(float fltr) {
  return fltr > -1.0f && fltr < 4.0f ? static_cast<int>(fltr) : -1;
}

}  // namespace

void MainWindowLogic::UiGetEDITboxes(regSettings_float* aPregSettings) {
  // A box without a number leaves its field as it was.
  const auto readBox = [&](const NumericBox& box) {
    char text[kNumberBufferSize] = {};
    form_.GetWindowText(box.id, text, kNumberBufferSize);
    text[kNumberBufferSize - 1] = '\0';
    firstCommaToPoint(text);
    scanFloat(text, &(aPregSettings->*box.field));
  };
  const auto* boxes = std::begin(kNumericBoxes);
  std::for_each(boxes, boxes + kBoxesBeforeFilter, readBox);

  aPregSettings->iFltr = static_cast<float>(form_.GetComboSelection(ID_FILTER));
  for (int position = 0; position < 3; ++position) {
    if (form_.IsDlgButtonChecked(kRegulatorButtons[position]) == 1) {
      aPregSettings->iRegul = static_cast<int8_t>(1 << position);
      break;
    }
  }

  std::for_each(boxes + kBoxesBeforeFilter, std::end(kNumericBoxes), readBox);
}

void MainWindowLogic::UiSetEDITboxes(const regSettings_float* aPregSettings) {
  for (const NumericBox& box : kNumericBoxes) {
    char text[kNumberBufferSize];
    formatG(text, sizeof text, aPregSettings->*box.field);
    form_.SetDlgItemText(box.id, text);
  }
  form_.SetComboSelection(ID_FILTER, filterIndex(aPregSettings->iFltr));
  // 1 PSD, 2 BPSD, 3 and up ON-OFF (the form's 4 among them); 0 or less
  // lies below the range and clears all three.
  const int regul = aPregSettings->iRegul;
  form_.CheckRadioButton(ID_PSD, ID_ONOFF, ID_PSD - 1 + std::min(regul, 3));
}

void MainWindowLogic::UiGetEDITsmplBox(unsigned* aSmpls) {
  char text[kNumberBufferSize] = {};
  form_.GetWindowText(ID_SAMPLES, text, kSampleQuerySize);
  text[kNumberBufferSize - 1] = '\0';
  firstCommaToPoint(text);
  unsigned count = 0;
  scanUnsigned(text, &count);
  *aSmpls = count;
}

bool MainWindowLogic::UiGetEDITfileBox(char* afileName) {
  // As typed: a comma in a file name is part of the name. One character more
  // than a name may have tells a longer one, which is refused, not cut.
  char typed[kMaxFileName + 2];
  form_.GetWindowText(ID_FILE_NAME, typed, sizeof typed);
  // A multi-line box takes Enter as CR LF: the name is the first line.
  typed[std::strcspn(typed, "\r\n")] = '\0';
  if (std::strlen(typed) > static_cast<std::size_t>(kMaxFileName)) {
    afileName[0] = '\0';
    return false;
  }
  std::strcpy(afileName, typed);
  return true;
}

void MainWindowLogic::UiGetEDITBoxText(char* buff, int aId, int aTxtLen) {
  if (aTxtLen <= 0) return;
  if (aTxtLen > 1) form_.GetWindowText(aId, buff, aTxtLen - 1);
  buff[aTxtLen - 1] = '\0';
}

}  // namespace kestrion
