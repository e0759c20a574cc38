// The Tune dialog's controls, as data: the limits and their buttons on top,
// a grid of one row an experiment (its cells are labels, so that both front
// ends make them with the main window's control factory), the progress and
// ending lines, and the best set with "Put in form" and "Send".
//
// Contract: identifiers lie outside the main window's (200..305) and the
// panel's (400..); a cell's identifier is tuneCellId(row, column). Client
// coordinates of a dialog of kTuneDialogWidth × kTuneDialogHeight.
#pragma once

#include <cstddef>

#include "ui/layout.h"

namespace kestrion {

enum TuneDialogId : int {
  ID_TUNE_OVERSHOOT = 501,  // P, %
  ID_TUNE_MS = 502,         // M
  ID_TUNE_BUDGET = 503,     // experiments, the identification included
  ID_TUNE_ITAE = 504,       // the objective: radio buttons
  ID_TUNE_IAE = 505,
  ID_TUNE_START = 506,
  ID_TUNE_STOP = 507,
  ID_TUNE_PROGRESS = 508,  // "experiment 2 of 4: 64 samples, 2.0 s, 1.2 s left"
  ID_TUNE_STATUS = 509,    // how it ended, what the board holds, a refusal
  ID_TUNE_BEST = 510,      // the best set and its measured figures
  ID_TUNE_PUT_IN_FORM = 511,
  ID_TUNE_SEND = 512,
  ID_TUNE_CELLS = 600,  // tuneCellId
};

// The limits, the buttons and the lines; the grid's titles and cells follow
// them (DoCreateTuneDialog).
constexpr std::size_t kTuneDialogControlCount = 16;
extern const ControlSpec kTuneDialogControls[kTuneDialogControlCount];

// The grid: one row an experiment, as many as the dialog takes.
constexpr unsigned kTuneRows = 8;
constexpr unsigned kTuneColumnCount = 9;
extern const char* const kTuneColumns[kTuneColumnCount];
constexpr int tuneCellId(unsigned row, unsigned column) {
  return ID_TUNE_CELLS + static_cast<int>(row * kTuneColumnCount + column);
}

constexpr int kTuneDialogWidth = 700;
constexpr int kTuneDialogHeight = 342;
constexpr const char* kTuneDialogTitle = "Tune";

// Creates the dialog's controls: the fixed ones in table order, then the
// column titles and the cells row by row.
void DoCreateTuneDialog(ControlFactory& factory);

}  // namespace kestrion
