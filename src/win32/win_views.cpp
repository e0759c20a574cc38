// Controls, form and notification box on Win32.
#include "win32/win_views.h"

#include <string>

namespace kestrion {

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
  if (extra & EXTRA_WS_GROUP) s.style |= WS_GROUP;
  if (extra & EXTRA_WS_TABSTOP) s.style |= WS_TABSTOP;
  if (extra & EXTRA_NO_WS_GROUP) s.style &= ~static_cast<DWORD>(WS_GROUP);
  return s;
}

void Win32ControlFactory::createControl(const ControlSpec& spec) {
  const ControlStyle s = controlStyleFor(spec.style, spec.extra);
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

int Win32FormView::GetWindowText(int id, char* buf, int size) {
  if (size > 0) buf[0] = '\0';
  return GetWindowTextA(GetDlgItem(hUiWnd_, id), buf, size);
}

void Win32FormView::SetDlgItemText(int id, const char* text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(length > 0 ? static_cast<std::size_t>(length) : 0, L'\0');
  if (length <= 0 || MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length) != length) {
    SetDlgItemTextA(hUiWnd_, id, text);
    return;
  }
  SetDlgItemTextW(hUiWnd_, id, wide.c_str());
}

int Win32FormView::IsDlgButtonChecked(int id) {
  return ::IsDlgButtonChecked(hUiWnd_, id) == BST_CHECKED ? 1 : 0;
}

void Win32FormView::CheckRadioButton(int first, int last, int check) {
  ::CheckRadioButton(hUiWnd_, first, last, check);
}

int Win32FormView::GetComboSelection(int id) {
  return static_cast<int>(SendMessageA(GetDlgItem(hUiWnd_, id), CB_GETCURSEL, 0, 0));
}

void Win32FormView::SetComboSelection(int id, int index) {
  SendMessageA(GetDlgItem(hUiWnd_, id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void Win32FormView::InvalidateRect(const Rect& r) {
  const RECT rect{r.left, r.top, r.right, r.bottom};
  ::InvalidateRect(hUiWnd_, &rect, TRUE);
}

void Win32MessageBox::show(const char* text, const char* caption) {
  MessageBoxA(nullptr, text, caption, MB_OK);
}

}  // namespace kestrion
