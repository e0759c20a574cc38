// The main window's 41 controls in creation order, and the two creation steps.
#include "ui/layout.h"

namespace kestrion {

namespace {
// Windows uses its button class for group boxes, radio buttons and push buttons alike, so the
// class does not tell what a row is: the style column does.
constexpr ControlClass kBtn = ControlClass::Button;
// The static rows all carry identifier 0, so code can't address one of them by identifier; a label
// whose text has to change at run time needs an identifier of its own.
constexpr ControlClass kStc = ControlClass::Static;
// Edit rows have their own identifiers, through which the form reads and writes them. The caption
// is the initial text: the file name box starts with Ht.txt, the others empty.
constexpr ControlClass kEdt = ControlClass::Edit;
// One row has this class, the filter selection in row 24. The class is also what makes the
// settings step add list entries.
constexpr ControlClass kCmb = ControlClass::ComboBox;
// A frame does not shift the rows inside it: positions are not relative to the group box. The PSD
// button at x 30, y 190 lies in the frame of row 6, which spans x 20 to 240 and y 160 to 230, and
// that frame lies in row 1. Moving a frame means moving the rows that name it under "inside", and
// the rows inside those, by the same amount.
constexpr StyleSet kGroup = StyleSet::GroupBox;
constexpr StyleSet kLabel = StyleSet::Label;
constexpr StyleSet kEditBox = StyleSet::EditBox;
// The push buttons' identifiers are what a click is told apart by, so they have to stay distinct
// from each other.
constexpr StyleSet kPush = StyleSet::PushButton;
// In Windows a radio group runs from a control with WS_GROUP up to the next one that has it. Here
// it starts at PSD (row 7) and ends before row 10, so BPSD and ON-OFF must follow PSD directly and
// carry no WS_GROUP. Their identifiers 240 to 242 are consecutive, as checking one by its offset
// from the first requires.
constexpr StyleSet kRadio = StyleSet::RadioButton;
}  // namespace

// clang-format off
const ControlSpec kControls[41] = {
  // #  class  className   caption                 id   x     y    w    h    style      extra                               inside
  { 1, kBtn, "BUTTON",   "Global parameters",    302,   10,  10, 240, 240, kGroup,    EXTRA_NONE,                          0},
  { 2, kStc, "STATIC",   "W",                      0,   30,  40, 200,  20, kLabel,    EXTRA_NONE,                          1},
  { 3, kEdt, "EDIT",     "",                     222,   30,  65, 200,  20, kEditBox,  EXTRA_NONE,                          1},
  { 4, kStc, "STATIC",   "Tvz",                    0,   30, 100, 200,  20, kLabel,    EXTRA_NONE,                          1},
  { 5, kEdt, "EDIT",     "",                     223,   30, 125, 200,  20, kEditBox,  EXTRA_NONE,                          1},
  { 6, kBtn, "BUTTON",   "Regulator:",           303,   20, 160, 220,  70, kGroup,    EXTRA_WS_GROUP,                      1},
  { 7, kBtn, "BUTTON",   "PSD",                  240,   30, 190,  50,  30, kRadio,    EXTRA_WS_GROUP | EXTRA_WS_TABSTOP,   6},
  { 8, kBtn, "BUTTON",   "BPSD",                 241,   90, 190,  60,  30, kRadio,    EXTRA_NONE,                          6},
  { 9, kBtn, "BUTTON",   "ON-OFF",               242,  160, 190,  70,  30, kRadio,    EXTRA_NONE,                          6},
  {10, kBtn, "BUTTON",   "PSD parameters",       304,   10, 260, 240, 460, kGroup,    EXTRA_WS_GROUP,                      0},
  {11, kStc, "STATIC",   "K",                      0,   30, 290, 200,  20, kLabel,    EXTRA_NONE,                         10},
  {12, kEdt, "EDIT",     "",                     224,   30, 315, 200,  20, kEditBox,  EXTRA_NONE,                         10},
  {13, kStc, "STATIC",   "Ti",                     0,   30, 350, 200,  20, kLabel,    EXTRA_NONE,                         10},
  {14, kEdt, "EDIT",     "",                     225,   30, 375, 200,  20, kEditBox,  EXTRA_NONE,                         10},
  {15, kStc, "STATIC",   "Td",                     0,   30, 410, 200,  20, kLabel,    EXTRA_NONE,                         10},
  {16, kEdt, "EDIT",     "",                     226,   30, 435, 200,  20, kEditBox,  EXTRA_NONE,                         10},
  {17, kStc, "STATIC",   "N",                      0,   30, 470, 200,  20, kLabel,    EXTRA_NONE,                         10},
  {18, kEdt, "EDIT",     "",                     227,   30, 495, 200,  20, kEditBox,  EXTRA_NONE,                         10},
  {19, kStc, "STATIC",   "Beta",                   0,   30, 530, 200,  20, kLabel,    EXTRA_NONE,                         10},
  {20, kEdt, "EDIT",     "",                     228,   30, 555, 200,  20, kEditBox,  EXTRA_NONE,                         10},
  {21, kStc, "STATIC",   "Dynamic antiwindup",     0,   30, 590, 200,  20, kLabel,    EXTRA_NONE,                         10},
  {22, kEdt, "EDIT",     "",                     230,   30, 615, 200,  20, kEditBox,  EXTRA_NONE,                         10},
  {23, kStc, "STATIC",   "Difference filtering",   0,   30, 650, 200,  20, kLabel,    EXTRA_NONE,                         10},
  {24, kCmb, "ComboBox", "ABC",                  250,   30, 675, 200,  20, StyleSet::ComboBox, EXTRA_NONE,              10},
  {25, kBtn, "BUTTON",   "ON-OFF parameters",    305,  280, 622, 240, 100, kGroup,    EXTRA_NONE,                          0},
  {26, kStc, "STATIC",   "Hysteresis",             0,  300, 652, 200,  20, kLabel,    EXTRA_NONE,                         25},
  {27, kEdt, "EDIT",     "",                     231,  300, 677, 200,  20, kEditBox,  EXTRA_NONE,                         25},
  {28, kBtn, "BUTTON",   "COM port",             305,  540, 622, 350, 100, kGroup,    EXTRA_NONE,                          0},
  {29, kStc, "STATIC",   "Port:",                  0,  560, 652, 200,  20, kLabel,    EXTRA_NONE,                         28},
  {30, kEdt, "EDIT",     "",                     219,  560, 677, 100,  20, kEditBox,  EXTRA_NONE,                         28},
  {31, kBtn, "BUTTON",   "Open Port",            207,  670, 672, 200,  30, kPush,     EXTRA_NONE,                         28},
  {32, kBtn, "BUTTON",   "Regulator setting",    300,  280,  10, 330,  60, kGroup,    EXTRA_NONE,                          0},
  {33, kBtn, "BUTTON",   "Set regulator",        200,  290,  30, 150,  30, kPush,     EXTRA_WS_TABSTOP,                   32},
  {34, kBtn, "BUTTON",   "Load regulator",       201,  450,  30, 150,  30, kPush,     EXTRA_NONE,                         32},
  {35, kBtn, "BUTTON",   "H(t) measurement",     301,  630,  10, 680,  60, kGroup,    EXTRA_NONE,                          0},
  {36, kStc, "STATIC",   "Samples:",               0,  640,  35,  60,  20, kLabel,    EXTRA_WS_TABSTOP,                   35},
  {37, kEdt, "EDIT",     "",                     220,  710,  35,  60,  20, kEditBox,  EXTRA_NONE,                         35},
  {38, kBtn, "BUTTON",   "Get H(t)",             203,  780,  30, 150,  30, kPush,     EXTRA_NONE,                         35},
  {39, kStc, "STATIC",   "File name:",             0,  940,  35,  70,  20, kLabel,    EXTRA_NO_WS_GROUP,                  35},
  {40, kEdt, "EDIT",     "Ht.txt",               221, 1020,  35, 120,  20, kEditBox,  EXTRA_NONE,                         35},
  {41, kBtn, "BUTTON",   "Export trace",         205, 1150,  30, 150,  30, kPush,     EXTRA_NONE,                         35},
};
// clang-format on

void DoCreateRegSettingsWindow(ControlFactory& factory) {
  // The first part of the table, up to kSettingsControlCount. The index counts from 0 and the #
  // column from 1, so index 23 is row 24. A row inserted in this part must raise the constant too,
  // or the last settings row moves to the other step.
  for (std::size_t i = 0; i < kSettingsControlCount; ++i) {
    const ControlSpec& spec = kControls[i];
    factory.createControl(spec);
    // The entries go in right after the combo box exists, so that their
    // indices are 0 to 3; nothing is selected yet.
    if (spec.cls == ControlClass::ComboBox) {
      // The form stores the selected index as iFltr, so the order of the entries decides which
      // filter a selection means. Reordering them changes the settings sent, not just the display.
      for (const char* entry : kFilterEntries) factory.addComboString(spec.id, entry);
    }
  }
}

void DoCreateCtrlPanel(ControlFactory& factory) {
  // Without a client rectangle the whole step is skipped, so the panel is never half built. The
  // caller gets no sign of it.
  if (!factory.clientRectAvailable()) return;
  // Starts at the index where the settings step stops, so no row is created twice. This loop adds
  // no list entries: a combo box moved into these rows would come up empty.
  for (std::size_t i = kSettingsControlCount; i < kControlCount; ++i)
    factory.createControl(kControls[i]);
}

}  // namespace kestrion
