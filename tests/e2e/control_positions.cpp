// Prints the client position of every control that has an identifier of
// its own, from the layout tables (the Tune dialog's in its own window's
// client area), as bash assignments for the Wine end-to-end script:
// control_at[ID]="x y width height". Each label, radio button and check box
// inside a group box also gets on_surface[N]="x y width height caption", N
// counting them, so that the script can compare its background with its
// group box's beside it.
#include <cstddef>
#include <cstdio>

#include "tuning/tune_dialog_layout.h"
#include "ui/layout.h"
#include "ui/step_panel_layout.h"

namespace {

using kestrion::ControlSpec;
using kestrion::StyleSet;

void print(const ControlSpec& c) {
  // Labels carry no identifier; group boxes share theirs.
  if (c.id == 0 || c.style == StyleSet::GroupBox) return;
  std::printf("control_at[%d]=\"%d %d %d %d\"\n", c.id, c.x, c.y, c.width, c.height);
}

template <std::size_t N>
void printSurfaces(const ControlSpec (&table)[N], int& count) {
  for (const ControlSpec& c : table) {
    if (c.style != StyleSet::Label && c.style != StyleSet::RadioButton &&
        c.style != StyleSet::CheckBox)
      continue;
    for (const ControlSpec& group : table)
      if (group.number == c.insideNumber && group.style == StyleSet::GroupBox)
        std::printf("on_surface[%d]=\"%d %d %d %d %s\"\n", count++, c.x, c.y, c.width, c.height,
                    c.caption);
  }
}

}  // namespace

int main() {
  std::printf("# Generated from the layout tables; do not edit.\n");
  for (const ControlSpec& c : kestrion::kControls) print(c);
  for (const ControlSpec& c : kestrion::kPanelControls) print(c);
  for (const ControlSpec& c : kestrion::kTuneDialogControls) print(c);
  int surfaces = 0;
  printSurfaces(kestrion::kControls, surfaces);
  printSurfaces(kestrion::kPanelControls, surfaces);
  return 0;
}
