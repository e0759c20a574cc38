// The "Step response" panel's controls, as data: a second table beside the
// main window's, in the free area right of the COM port box (client x 900 to
// 1306, y 622 to 722). Front ends create it with the same factory as the
// main table, after it; nothing of the main table moves.
//
// Contract: identifiers lie outside the main table's 200..305 and are unique;
// the check boxes start unchecked, so the plot starts as it always was.
#pragma once

#include <cstddef>

#include "ui/layout.h"

namespace kestrion {

enum PanelControlId : int {
  ID_PANEL_BOX = 400,
  ID_PANEL_METRICS = 401,  // rise, overshoot, settling of the latest run
  ID_PANEL_DETAIL = 402,   // error, IAE, samples; the cursor read-out while hovering
  ID_PANEL_STATUS = 403,   // what the window waits for, what failed and why
  ID_OVERLAY_RUNS = 404,
  ID_SCALE = 405,
  ID_CLEAR_RUNS = 406,
  ID_RUNS = 407,
  ID_SAVE_PLOT = 408,
  ID_SUGGEST = 409,
  ID_TUNE = 410,        // the Tune dialog: a set found on the model, confirmed on the board
  ID_RELAY_TEST = 411,  // one ON-OFF run for the loop's point at its ultimate frequency
  ID_LOOP = 412,        // the Loop window: Bode and Nyquist of the model and the form's set
};

constexpr std::size_t kPanelControlCount = 13;
extern const ControlSpec kPanelControls[kPanelControlCount];

// The panel's area in client coordinates.
constexpr int kPanelLeft = 900, kPanelTop = 622, kPanelRight = 1306, kPanelBottom = 722;

// Creates the panel's controls, in table order.
void DoCreateStepPanel(ControlFactory& factory);

}  // namespace kestrion
