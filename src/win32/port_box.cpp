#include "win32/port_box.h"

#include <string>

namespace kestrion {

namespace {

// Room for the list below the field, and for the ports' descriptions.
constexpr int kListHeight = 200;
constexpr int kListWidth = 420;

std::string textOf(HWND combo) {
  char text[300] = {};
  GetWindowTextA(combo, text, sizeof text);
  return text;
}

}  // namespace

void PortBox::refresh(HWND combo) {
  std::vector<ComPort> ports;
  source_(ports);  // a failed listing still offers SIM
  choices_ = portChoices(ports);
  // Emptying the list empties the field too.
  const std::string typed = textOf(combo);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const PortChoice& choice : choices_)
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.text.c_str()));
  SetWindowTextA(combo, typed.c_str());
}

void PortBox::showPicked(HWND combo) {
  const LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (index < 0 || static_cast<std::size_t>(index) >= choices_.size()) return;
  SetWindowTextA(combo, choices_[static_cast<std::size_t>(index)].name.c_str());
}

HWND createPortBox(HWND parent, HINSTANCE instance, const ControlSpec& spec) {
  HWND combo =
      CreateWindowExA(0, "ComboBox", "",
                      WS_CHILD | WS_VISIBLE | WS_GROUP | WS_VSCROLL | CBS_DROPDOWN |
                          CBS_AUTOHSCROLL | CBS_HASSTRINGS,
                      spec.x, spec.y, spec.width, kListHeight, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), instance, nullptr);
  if (combo == nullptr) return nullptr;
  // The field's height follows its font: the dialog font, as the panel's,
  // fits the edit box's height (the system font is two pixels taller);
  // the item height sets what is left over.
  SendMessageA(combo, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
               FALSE);
  RECT field{};
  GetWindowRect(combo, &field);
  const int extra = (field.bottom - field.top) - spec.height;
  const LRESULT item = SendMessageA(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
  if (extra != 0 && item > extra)
    SendMessageA(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), item - extra);
  SendMessageA(combo, CB_SETDROPPEDWIDTH, kListWidth, 0);
  return combo;
}

}  // namespace kestrion
