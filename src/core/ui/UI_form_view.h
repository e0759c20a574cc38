// The settings form's controls as the window logic sees them: text, check
// state and selection of a control by identifier.
//
// Contract: UI thread only; no call reports an error.
#pragma once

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
  // Invalidates the whole client area, with background erasing.
  virtual void InvalidateAll() = 0;

 protected:
  ~FormView() = default;
};

}  // namespace kestrion
