// Prints the client position of every control that has an identifier of
// its own, from the layout tables, as bash assignments for the Wine
// end-to-end script: control_at[ID]="x y width height".
#include <cstdio>

#include "ui/layout.h"
#include "ui/step_panel_layout.h"

namespace {

void print(const kestrion::ControlSpec& c) {
  // Labels carry no identifier; group boxes share theirs.
  if (c.id == 0 || c.style == kestrion::StyleSet::GroupBox) return;
  std::printf("control_at[%d]=\"%d %d %d %d\"\n", c.id, c.x, c.y, c.width, c.height);
}

}  // namespace

int main() {
  std::printf("# Generated from the layout tables; do not edit.\n");
  for (const kestrion::ControlSpec& c : kestrion::kControls) print(c);
  for (const kestrion::ControlSpec& c : kestrion::kPanelControls) print(c);
  return 0;
}
