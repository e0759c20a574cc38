// The Tune dialog's table. The grid's cells are narrow labels in the dialog
// font, one per row and column, so the rows line up in both windows.
#include "tuning/tune_dialog_layout.h"

namespace kestrion {

namespace {

constexpr ControlClass kBtn = ControlClass::Button;
constexpr ControlClass kStc = ControlClass::Static;
constexpr ControlClass kEdt = ControlClass::Edit;
constexpr unsigned kFont = EXTRA_DIALOG_FONT;

}  // namespace

// clang-format off
const ControlSpec kTuneDialogControls[kTuneDialogControlCount] = {
  // #  class  className  caption        id                   x    y    w    h   style                 extra                                    inside
  { 1, kBtn, "BUTTON", "Limits",        0,                    8,   4, 684,  56, StyleSet::GroupBox,   EXTRA_NONE,                              0},
  { 2, kStc, "STATIC", "Overshoot %",   0,                   16,  28,  72,  16, StyleSet::Label,      kFont,                                   1},
  { 3, kEdt, "EDIT",   "5",             ID_TUNE_OVERSHOOT,   90,  24,  40,  22, StyleSet::EditBox,    kFont | EXTRA_WS_TABSTOP,                1},
  { 4, kStc, "STATIC", "Ms at most",    0,                  142,  28,  62,  16, StyleSet::Label,      kFont,                                   1},
  { 5, kEdt, "EDIT",   "1.6",           ID_TUNE_MS,         206,  24,  40,  22, StyleSet::EditBox,    kFont | EXTRA_WS_TABSTOP,                1},
  { 6, kStc, "STATIC", "Experiments",   0,                  258,  28,  70,  16, StyleSet::Label,      kFont,                                   1},
  { 7, kEdt, "EDIT",   "4",             ID_TUNE_BUDGET,     330,  24,  32,  22, StyleSet::EditBox,    kFont | EXTRA_WS_TABSTOP,                1},
  { 8, kBtn, "BUTTON", "ITAE",          ID_TUNE_ITAE,       376,  24,  54,  22, StyleSet::RadioButton, kFont | EXTRA_WS_GROUP | EXTRA_WS_TABSTOP, 1},
  { 9, kBtn, "BUTTON", "IAE",           ID_TUNE_IAE,        432,  24,  50,  22, StyleSet::RadioButton, kFont,                                  1},
  {10, kBtn, "BUTTON", "Start",         ID_TUNE_START,      520,  23,  76,  24, StyleSet::PushButton, kFont | EXTRA_WS_TABSTOP,                1},
  {11, kBtn, "BUTTON", "Stop",          ID_TUNE_STOP,       604,  23,  76,  24, StyleSet::PushButton, kFont | EXTRA_WS_TABSTOP,                1},
  {12, kStc, "STATIC", "",              ID_TUNE_PROGRESS,    10, 234, 680,  14, StyleSet::Label,      kFont,                                   0},
  {13, kStc, "STATIC", "",              ID_TUNE_STATUS,      10, 250, 680,  28, StyleSet::Label,      kFont,                                   0},
  {14, kStc, "STATIC", "",              ID_TUNE_BEST,        10, 282, 680,  28, StyleSet::Label,      kFont,                                   0},
  {15, kBtn, "BUTTON", "Put in form",   ID_TUNE_PUT_IN_FORM, 520, 312,  76,  24, StyleSet::PushButton, kFont | EXTRA_WS_TABSTOP,               0},
  {16, kBtn, "BUTTON", "Send",          ID_TUNE_SEND,       604, 312,  76,  24, StyleSet::PushButton, kFont | EXTRA_WS_TABSTOP,                0},
};
// clang-format on

namespace {

// The grid's columns: left edge and width.
struct Column {
  int x, width;
};
// Each column starts 2 after the previous one ends: 10 + 18 = 28, so the next begins at 30. The
// last ends at 630 + 60 = 690, level with the right edge of the lines under the grid, so widening
// one column means moving those after it.
constexpr Column kColumnPlaces[kTuneColumnCount] = {
    {10, 18},  {30, 104}, {136, 196}, {334, 50}, {386, 58},
    {446, 58}, {506, 60}, {568, 60},  {630, 60},
};
constexpr int kTitleTop = 64;
constexpr int kTitleHeight = 28;  // a title may take two lines
// The titles end at 64 + 28 = 92, just above. The last of the eight rows starts at 94 + 7 * 17 =
// 213 and ends at 227, clear of the progress line at 234; a ninth would reach 244 and overlap it,
// so raising kTuneRows means moving the lower controls.
constexpr int kFirstRowTop = 94;
constexpr int kRowHeight = 17;

}  // namespace

// The order is shared with kColumnPlaces and with the cells showRows() fills in; a title moved
// here alone would stand over another column's figures.
const char* const kTuneColumns[kTuneColumnCount] = {
    "#",          "Experiment", "Set",        "Samples", "ITAE pred.",
    "ITAE meas.", "OS % pred.", "OS % meas.", "Ms",
};

void DoCreateTuneDialog(ControlFactory& factory) {
  for (const ControlSpec& spec : kTuneDialogControls) factory.createControl(spec);
  // Numbering goes on from the table: its 16 controls are followed by titles 17 to 25 and cells 26
  // to 97.
  int number = static_cast<int>(kTuneDialogControlCount);
  for (unsigned c = 0; c < kTuneColumnCount; ++c) {
    const Column& place = kColumnPlaces[c];
    // Titles take identifier 0, like the fixed captions: their text is set once here and the
    // dialog does not write to them again.
    factory.createControl({++number, kStc, "STATIC", kTuneColumns[c], 0, place.x, kTitleTop,
                           place.width, kTitleHeight, StyleSet::Label, kFont, 0});
  }
  for (unsigned r = 0; r < kTuneRows; ++r) {
    for (unsigned c = 0; c < kTuneColumnCount; ++c) {
      const Column& place = kColumnPlaces[c];
      // Cells start empty and showRows() fills them through the same tuneCellId(). Row 1, column 2
      // gets 600 + 1 * 9 + 2 = 611 and stands at x 136, y 94 + 17 = 111. A height of 14 in a pitch
      // of 17 leaves 3 between rows.
      factory.createControl({++number, kStc, "STATIC", "", tuneCellId(r, c), place.x,
                             kFirstRowTop + static_cast<int>(r) * kRowHeight, place.width, 14,
                             StyleSet::Label, kFont, 0});
    }
  }
}

}  // namespace kestrion
