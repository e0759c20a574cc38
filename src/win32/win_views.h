// The window's controls and boxes on Win32: the control factory that makes
// the layout's controls with CreateWindowExA, the form view that reads and
// writes them by identifier, and the notification box.
//
// Contract: UI thread only. Nothing here keeps a control handle; controls are
// looked up under the main window by identifier.
#pragma once

#include <map>
#include <string>

#include "model/form_view.h"
#include "ui/layout.h"
#include "ui/message_box.h"
#include "win32/win_api.h"

namespace kestrion {

struct ControlStyle {
  DWORD style;
  DWORD exStyle;
};

// The window and extended styles of a layout row: its style set with the
// row's additions and removals.
ControlStyle controlStyleFor(StyleSet set, unsigned extra);

class Win32ControlFactory : public ControlFactory {
 public:
  Win32ControlFactory(HWND parent, HINSTANCE instance) : parent_(parent), instance_(instance) {}

  void createControl(const ControlSpec& spec) override;
  void addComboString(int id, const char* text) override;
  bool clientRectAvailable() override;

 private:
  HWND parent_;
  HINSTANCE instance_;
};

class Win32FormView : public FormView {
 public:
  // Written once, when the main window exists.
  void setWindow(HWND hUiWnd) { hUiWnd_ = hUiWnd; }

  int GetWindowText(int id, char* buf, int size) override;
  // UTF-8 text; ASCII, which is all the form itself writes, goes through
  // unchanged. The panel's lines keep to their box: a longer text is cut
  // with "…" and shown whole as the line's tooltip, and read back whole.
  void SetDlgItemText(int id, const char* text) override;
  int IsDlgButtonChecked(int id) override;
  void CheckRadioButton(int first, int last, int check) override;
  void EnableDlgItem(int id, bool enabled) override;
  int GetComboSelection(int id) override;
  void SetComboSelection(int id, int index) override;
  void InvalidateRect(const Rect& r) override;

 private:
  // Shows `wide` in the panel line `id`, fitted to its box.
  void setPanelLine(int id, const char* text, const std::wstring& wide);

  HWND hUiWnd_ = nullptr;
  HWND tooltip_ = nullptr;               // the panel lines' tips, made when first needed
  std::map<int, std::string> cutLines_;  // the whole text of each line shown cut
};

// MessageBoxA with no owner: the main window stays usable.
class Win32MessageBox : public MessageBoxView {
 public:
  void show(const char* text, const char* caption) override;
};

}  // namespace kestrion
