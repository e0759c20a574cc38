// The settings form's controls as the window logic sees them: text, check
// state and selection of a control by identifier, and the repaint of a part
// of the client area.
//
// Contract: UI thread only; no call reports an error.
#pragma once

#include "graph.h"  // Rect

namespace kestrion {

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
  // Index of the selected entry, −1 for none.
  virtual int GetComboSelection(int id) = 0;
  // Selects entry `index`; an index outside the list clears the selection.
  virtual void SetComboSelection(int id, int index) = 0;
  // Invalidates a rectangle of the client area (client coordinates, right
  // and bottom excluded), with background erasing; the rest stays valid.
  virtual void InvalidateRect(const Rect& r) = 0;

 protected:
  ~FormView() = default;
};

}  // namespace kestrion
