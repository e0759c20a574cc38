// Controls, form and notification box on Win32.
#include "win32/win_views.h"

#include <commctrl.h>

#include <string>

#include "ui/step_panel_layout.h"
#include "win32/port_box.h"
#include "win32/text_fit.h"

namespace kestrion {

namespace {

// The panel's lines: the labels of its table.
bool isPanelLine(int id) {
  // The table row with this identifier decides: a panel control that is no label, or an identifier
  // outside the table, is no line and takes its text without fitting.
  for (const ControlSpec& c : kPanelControls)
    if (c.id == id) return c.style == StyleSet::Label;
  return false;
}

}  // namespace

ControlStyle controlStyleFor(StyleSet set, unsigned extra) {
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  ControlStyle s{};
  switch (set) {
    case StyleSet::GroupBox:
      s = {kChild | WS_CLIPCHILDREN | BS_GROUPBOX, WS_EX_CONTROLPARENT};
      break;
    case StyleSet::Label:
      s = {kChild | WS_GROUP | SS_LEFT, 0};
      break;
    case StyleSet::EditBox:
      s = {kChild | WS_GROUP | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
      break;
    case StyleSet::PushButton:
      s = {kChild | WS_GROUP | BS_PUSHBUTTON, 0};
      break;
    case StyleSet::RadioButton:
      s = {kChild | BS_AUTORADIOBUTTON, WS_EX_WINDOWEDGE};
      break;
    case StyleSet::ComboBox:
      s = {kChild | WS_GROUP | CBS_DROPDOWN | CBS_HASSTRINGS, 0};
      break;
    case StyleSet::CheckBox:
      s = {kChild | WS_GROUP | BS_AUTOCHECKBOX, 0};
      break;
  }
  // The removal comes after the additions, so it wins. A push button has WS_GROUP from its set;
  // with EXTRA_NO_WS_GROUP it loses it and stays in the group of the controls before it.
  if (extra & EXTRA_WS_GROUP) s.style |= WS_GROUP;
  if (extra & EXTRA_WS_TABSTOP) s.style |= WS_TABSTOP;
  if (extra & EXTRA_NO_WS_GROUP) s.style &= ~static_cast<DWORD>(WS_GROUP);
  return s;
}

void Win32ControlFactory::createControl(const ControlSpec& spec) {
  // The port name is typed or picked from the ports found.
  if (spec.id == ID_PORT_NAME) {
    createPortBox(parent_, instance_, spec);
    return;
  }
  const ControlStyle s = controlStyleFor(spec.style, spec.extra);
  // For a child window the menu argument carries the identifier, by which GetDlgItem finds the
  // control later.
  HWND control = CreateWindowExA(
      s.exStyle, spec.className, spec.caption, s.style, spec.x, spec.y, spec.width, spec.height,
      parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), instance_, nullptr);
  // Controls take the large system font unless told otherwise; the panel's
  // lines need the dialog font to fit their box.
  if (control != nullptr && (spec.extra & EXTRA_DIALOG_FONT))
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 FALSE);
}

void Win32ControlFactory::addComboString(int id, const char* text) {
  SendMessageA(GetDlgItem(parent_, id), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

bool Win32ControlFactory::clientRectAvailable() {
  RECT rcClient;
  return GetClientRect(parent_, &rcClient) != 0;
}

// A line shown cut is answered from cutLines_, because its control holds only the shortened text
// with the ellipsis.
int Win32FormView::GetWindowText(int id, char* buf, int size) {
  // The caller gets an empty string even if the control can't be read.
  if (size > 0) buf[0] = '\0';
  const auto cut = cutLines_.find(id);
  if (cut != cutLines_.end() && size > 0) {
    // One byte is kept for the terminator, which copy() does not write: a text of 20 bytes in a
    // buffer of 8 gives 7 bytes and returns 7.
    const int n = static_cast<int>(std::min<std::size_t>(cut->second.size(), size - 1));
    cut->second.copy(buf, static_cast<std::size_t>(n));
    buf[n] = '\0';
    return n;
  }
  return GetWindowTextA(GetDlgItem(hUiWnd_, id), buf, size);
}

void Win32FormView::SetDlgItemText(int id, const char* text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(length > 0 ? static_cast<std::size_t>(length) : 0, L'\0');
  // Bad bytes do not lead here, as flags 0 lets the system replace them; the ANSI call is for a
  // conversion that fails outright.
  if (length <= 0 || MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length) != length) {
    SetDlgItemTextA(hUiWnd_, id, text);
    return;
  }
  if (isPanelLine(id)) {
    setPanelLine(id, text, wide);
    return;
  }
  SetDlgItemTextW(hUiWnd_, id, wide.c_str());
}

void Win32FormView::EnableDlgItem(int id, bool enabled) {
  if (HWND control = GetDlgItem(hUiWnd_, id)) EnableWindow(control, enabled ? TRUE : FALSE);
}

void Win32FormView::setPanelLine(int id, const char* text, const std::wstring& wide) {
  HWND line = GetDlgItem(hUiWnd_, id);
  RECT box{};
  HDC dc = line != nullptr ? GetDC(line) : nullptr;
  // With no device context or box to measure against, the text is set whole.
  if (dc == nullptr || !GetClientRect(line, &box)) {
    if (dc != nullptr) ReleaseDC(line, dc);
    SetDlgItemTextW(hUiWnd_, id, wide.c_str());
    return;
  }
  // A null font means the control draws in the system font, which a fresh device context already
  // has selected.
  const auto font = reinterpret_cast<HFONT>(SendMessageW(line, WM_GETFONT, 0, 0));
  HGDIOBJ before = font != nullptr ? SelectObject(dc, font) : nullptr;
  bool cut = false;
  // The length of wide includes the terminating null; passing c_str() drops it, so that it is
  // neither measured nor placed before the ellipsis.
  const std::wstring shown = fitToBox(dc, wide.c_str(), box.right, box.bottom, &cut);
  if (before != nullptr) SelectObject(dc, before);
  ReleaseDC(line, dc);
  SetWindowTextW(line, shown.c_str());

  // The entry must follow each new text: one left from an earlier cut would make GetWindowText
  // return the old text for a line that now fits.
  if (cut)
    cutLines_[id] = text;
  else
    cutLines_.erase(id);
  if (tooltip_ == nullptr && cut) {
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hUiWnd_,
                               nullptr, nullptr, nullptr);
    // Setting a maximum width is what lets a tooltip break its text into several rows.
    if (tooltip_ != nullptr) SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 400);
  }
  // Before the first cut there is no tip to change. Afterwards lines that fit go on too, so that a
  // tip from an earlier, longer text is emptied.
  if (tooltip_ == nullptr) return;
  // A static takes the mouse only with SS_NOTIFY; the tip needs it.
  SetWindowLongPtrW(line, GWL_STYLE, GetWindowLongPtrW(line, GWL_STYLE) | SS_NOTIFY);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // The tool is identified by the line's own window handle, and the tooltip subclasses that window
  // to see the mouse itself, so no message loop has to relay events.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = hUiWnd_;
  tool.uId = reinterpret_cast<UINT_PTR>(line);
  // The structure takes a writable pointer, so the text is copied; the copy must outlive the
  // messages below.
  std::wstring tip = cut ? wide.c_str() : L"";
  tool.lpszText = tip.data();
  // The first time adds the tool; later ones change its text (none: no tip).
  TTTOOLINFOW known = tool;
  // The query fills in the structure it is given, so it gets a copy, with no text pointer so that
  // tip is not used as its buffer.
  known.lpszText = nullptr;
  const bool added = SendMessageW(tooltip_, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&known));
  SendMessageW(tooltip_, added ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0,
               reinterpret_cast<LPARAM>(&tool));
}

int Win32FormView::IsDlgButtonChecked(int id) {
  // The indeterminate state of a three-state box reads as 0. The leading :: reaches the Win32
  // function, which the member's name hides.
  return ::IsDlgButtonChecked(hUiWnd_, id) == BST_CHECKED ? 1 : 0;
}

void Win32FormView::CheckRadioButton(int first, int last, int check) {
  ::CheckRadioButton(hUiWnd_, first, last, check);
}

int Win32FormView::GetComboSelection(int id) {
  // Gives -1 (CB_ERR) when no list item is selected.
  return static_cast<int>(SendMessageA(GetDlgItem(hUiWnd_, id), CB_GETCURSEL, 0, 0));
}

void Win32FormView::SetComboSelection(int id, int index) {
  // An index of -1 clears the selection.
  SendMessageA(GetDlgItem(hUiWnd_, id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void Win32FormView::InvalidateRect(const Rect& r) {
  const RECT rect{r.left, r.top, r.right, r.bottom};
  ::InvalidateRect(hUiWnd_, &rect, TRUE);
}

void Win32MessageBox::show(const char* text, const char* caption) {
  // Returns once the box is dismissed; until then its own message loop serves this thread's other
  // windows, so their handlers can run during the call.
  MessageBoxA(nullptr, text, caption, MB_OK);
}

}  // namespace kestrion
