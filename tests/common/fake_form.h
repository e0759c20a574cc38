// The form's controls as Win32 keeps them: a text for each box, cut to the
// size asked for; a check for each button; one combo selection, -1 for none.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "model/form_view.h"
#include "model/settings_fields.h"

namespace kestrion::test {

struct FakeForm final : FormView {
  int GetWindowText(int id, char* buf, int size) override {
    const std::string& text = texts[id];
    const int n = std::min(static_cast<int>(text.size()), size - 1);
    std::memcpy(buf, text.data(), static_cast<size_t>(n));
    buf[n] = '\0';
    return n;
  }
  void SetDlgItemText(int id, const char* text) override { texts[id] = text; }
  int IsDlgButtonChecked(int id) override { return checked[id] ? 1 : 0; }
  void CheckRadioButton(int first, int last, int check) override {
    for (int id = first; id <= last; ++id) checked[id] = id == check;
  }
  void EnableDlgItem(int id, bool enabled) override { disabled[id] = !enabled; }
  int GetComboSelection(int) override { return selection; }
  void SetComboSelection(int, int index) override {
    selection = index >= 0 && index < 4 ? index : -1;
  }
  void InvalidateRect(const Rect& r) override { invalidated.push_back(r); }

  // Every numeric settings box holds `text`, as after Load regulator.
  void fillSettings(const char* text = "0") {
    for (const SettingsField& f : kSettingsFields)
      if (f.kind == FieldKind::Number) texts[f.controlId] = text;
  }

  std::map<int, std::string> texts;
  std::map<int, bool> checked;
  std::map<int, bool> disabled;
  int selection = -1;
  std::vector<Rect> invalidated;
};

}  // namespace kestrion::test
