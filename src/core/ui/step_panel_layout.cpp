// The "Step response" panel's table: two lines of numbers and a status line of
// up to two lines, over a row of check boxes and buttons, in the dialog font
// where the system has one; the experiments' buttons in the title row.
#include "ui/step_panel_layout.h"

namespace kestrion {

namespace {
constexpr ControlClass kBtn = ControlClass::Button;
constexpr ControlClass kStc = ControlClass::Static;
constexpr unsigned kFont = EXTRA_DIALOG_FONT;
}  // namespace

// clang-format off
const ControlSpec kPanelControls[kPanelControlCount] = {
  // #  class  className  caption          id                x     y    w    h    style                 extra                       inside
  { 1, kBtn, "BUTTON", "Step response", ID_PANEL_BOX,      900, 622, 406, 100, StyleSet::GroupBox,   EXTRA_NONE,                       0},
  { 2, kStc, "STATIC", "",              ID_PANEL_METRICS,  910, 643, 386,  14, StyleSet::Label,      kFont,                        1},
  { 3, kStc, "STATIC", "",              ID_PANEL_DETAIL,   910, 657, 386,  14, StyleSet::Label,      kFont,                        1},
  { 4, kStc, "STATIC", "No port open",  ID_PANEL_STATUS,   910, 671, 386,  26, StyleSet::Label,      kFont,                        1},
  { 5, kBtn, "BUTTON", "Overlay runs",  ID_OVERLAY_RUNS,   910, 697,  90,  22, StyleSet::CheckBox,   kFont | EXTRA_WS_TABSTOP,     1},
  { 6, kBtn, "BUTTON", "Scale",         ID_SCALE,         1002, 697,  56,  22, StyleSet::CheckBox,   kFont | EXTRA_WS_TABSTOP,     1},
  { 7, kBtn, "BUTTON", "Clear runs",    ID_CLEAR_RUNS,    1060, 697,  66,  22, StyleSet::PushButton, kFont,                        1},
  { 8, kBtn, "BUTTON", "Runs...",       ID_RUNS,          1128, 697,  52,  22, StyleSet::PushButton, kFont,                        1},
  { 9, kBtn, "BUTTON", "Save plot",     ID_SAVE_PLOT,     1182, 697,  60,  22, StyleSet::PushButton, kFont,                        1},
  {10, kBtn, "BUTTON", "Suggest",       ID_SUGGEST,       1244, 697,  52,  22, StyleSet::PushButton, kFont,                        1},
  // The experiments sit in the box's title row, right of its title.
  {11, kBtn, "BUTTON", "Tune...",       ID_TUNE,          1124, 622,  52,  18, StyleSet::PushButton, kFont,                        1},
  {12, kBtn, "BUTTON", "Relay test",    ID_RELAY_TEST,    1178, 622,  64,  18, StyleSet::PushButton, kFont,                        1},
  {13, kBtn, "BUTTON", "Loop...",       ID_LOOP,          1244, 622,  52,  18, StyleSet::PushButton, kFont,                        1},
};
// clang-format on

void DoCreateStepPanel(ControlFactory& factory) {
  for (const ControlSpec& spec : kPanelControls) factory.createControl(spec);
}

}  // namespace kestrion
