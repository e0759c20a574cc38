// The main window's controls as the form sees them: their identifiers, the
// text, check state and selection of a control by identifier, and the repaint
// of a part of the client area (for new samples, possibly a frame later). The
// command line implements the same view over its NAME=VALUE words.
//
// Contract:
// - One thread at a time (the UI thread in the windows); no call reports an
//   error.
// - Names: the control identifiers' numbers (200 and on) are the window's
//   own, the same in every front end, so a control is the same number in
//   the Win32 resource, the Qt window and the tests.
#pragma once

#include "model/rect.h"

namespace kestrion {

// Control identifiers the form uses.
enum ControlId : int {
  ID_SET_REGULATOR = 200,
  ID_LOAD_REGULATOR = 201,
  ID_GET_HT = 203,
  ID_EXPORT = 205,
  ID_OPEN_PORT = 207,
  ID_PORT_NAME = 219,
  ID_SAMPLES = 220,
  ID_FILE_NAME = 221,
  ID_W = 222,
  ID_TVZ = 223,
  ID_K = 224,
  ID_TI = 225,
  ID_TD = 226,
  ID_N = 227,
  ID_BETA = 228,
  ID_AWINDUP = 230,
  ID_HYST = 231,
  ID_PSD = 240,
  ID_BPSD = 241,
  ID_ONOFF = 242,
  ID_FILTER = 250,
};

// The controls of the main window, by identifier.
class FormView {
 public:
  // Copies at most size − 1 characters of the control's text and a
  // terminator into buf (GetWindowTextA); returns the characters copied.
  virtual int GetWindowText(int id, char* buf, int size) = 0;
  virtual void SetDlgItemText(int id, const char* text) = 0;
  // 1 when the button is checked.
  virtual int IsDlgButtonChecked(int id) = 0;
  // Checks `check` and clears the other buttons of first..last; clears all of
  // them when `check` lies outside the range.
  virtual void CheckRadioButton(int first, int last, int check) = 0;
  // Enables or disables the control for the user's input (EnableWindow);
  // its text and state stay as they are.
  virtual void EnableDlgItem(int id, bool enabled) = 0;
  // Index of the selected entry, −1 for none.
  virtual int GetComboSelection(int id) = 0;
  // Selects entry `index`; an index outside the list clears the selection.
  virtual void SetComboSelection(int id, int index) = 0;
  // Invalidates a rectangle of the client area (client coordinates, right
  // and bottom excluded), with background erasing; the rest stays valid.
  virtual void InvalidateRect(const Rect& r) = 0;
  // Invalidates where a sample buffer changed the plot. A front end may hold
  // this repaint back for a short frame interval, so that buffers arriving
  // close together share one paint; by default it is InvalidateRect.
  virtual void InvalidateTraces(const Rect* rects, int count) {
    for (int i = 0; i < count; ++i) InvalidateRect(rects[i]);
  }

 protected:
  ~FormView() = default;
};

}  // namespace kestrion
