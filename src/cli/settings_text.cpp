#include "settings_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>

#include "UI_window.h"
#include "layout.h"

namespace kestrion::cli {

namespace {

// The printed order, which is also the order of the JSON keys.
enum class Slot { Edit, Type, Filter };
struct Field {
  const char* name;
  Slot slot;
  int id;                           // edit box of the form, for Slot::Edit
  float regSettings_float::*value;  // null for the type
};
const Field kFields[] = {
    {"W", Slot::Edit, ID_W, &regSettings_float::iW},
    {"Tvz", Slot::Edit, ID_TVZ, &regSettings_float::iTvz},
    {"type", Slot::Type, 0, nullptr},
    {"K", Slot::Edit, ID_K, &regSettings_float::iK},
    {"Ti", Slot::Edit, ID_TI, &regSettings_float::iTi},
    {"Td", Slot::Edit, ID_TD, &regSettings_float::iTd},
    {"N", Slot::Edit, ID_N, &regSettings_float::iN},
    {"Beta", Slot::Edit, ID_BETA, &regSettings_float::iBeta},
    {"Awindup", Slot::Edit, ID_AWINDUP, &regSettings_float::iAwindup},
    {"filter", Slot::Filter, ID_FILTER, &regSettings_float::iFltr},
    {"Hyst", Slot::Edit, ID_HYST, &regSettings_float::iHyst},
};

struct TypeChoice {
  const char* name;
  int radioId;
};
const TypeChoice kTypes[] = {{"PSD", ID_PSD}, {"BPSD", ID_BPSD}, {"ON-OFF", ID_ONOFF}};

char asciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameIgnoringCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

// The settings form with nothing in it but what the words put there.
class WordsForm : public FormView {
 public:
  int GetWindowText(int id, char* buf, int size) override {
    if (size <= 0) return 0;
    const std::string& text = texts[id];
    const int n = std::min(static_cast<int>(text.size()), size - 1);
    std::memcpy(buf, text.data(), static_cast<std::size_t>(n));
    buf[n] = '\0';
    return n;
  }
  void SetDlgItemText(int, const char*) override {}
  int IsDlgButtonChecked(int id) override { return id == checkedRadio ? 1 : 0; }
  void CheckRadioButton(int, int, int) override {}
  int GetComboSelection(int) override { return filterSelection; }
  void SetComboSelection(int, int) override {}
  void InvalidateRect(const Rect&) override {}

  std::map<int, std::string> texts;
  int checkedRadio = 0;
  int filterSelection = -1;
};

// The form's reader needs the window's other connections, which reading
// never uses.
struct Unconnected : MessageChannel, MessageBoxView, ExportFiles {
  bool post(const Message&) override { return false; }
  void show(const char*, const char*) override {}
  std::FILE* createTemporaryBeside(const char*, char*, std::size_t) override { return nullptr; }
  bool isWrittenInPlace(const char*) override { return false; }
  bool commit(std::FILE*) override { return false; }
  bool replace(const char*, const char*) override { return false; }
};

// The characters of an edit box that the form reads.
constexpr std::size_t kFormNumberChars = 23;

// Whether scanf's "%f" takes all of `text` once its first comma is a point,
// as the form reads it. The CLI never sets a locale, so scanf reads the C
// locale's numbers, as the form's reader does.
bool isWholeNumber(std::string text) {
  const std::size_t comma = text.find(',');
  if (comma != std::string::npos) text[comma] = '.';
  float value = 0;
  int used = -1;
  return std::sscanf(text.c_str(), "%f%n", &value, &used) == 1 &&
         used == static_cast<int>(text.size());
}

bool putWord(const std::string& word, WordsForm& form, std::string& error) {
  const std::size_t eq = word.find('=');
  const std::string name = word.substr(0, eq);
  const std::string value = word.substr(eq + 1);
  for (const Field& f : kFields) {
    if (!sameIgnoringCase(name, f.name)) continue;
    switch (f.slot) {
      case Slot::Edit:
        if (value.size() > kFormNumberChars || value.find('\0') != std::string::npos ||
            !isWholeNumber(value)) {
          error = std::string(f.name) + " takes a number, not '" + value + "'";
          if (value.size() > kFormNumberChars) error += " (at most 23 characters)";
          return false;
        }
        form.texts[f.id] = value;
        return true;
      case Slot::Type:
        if (value.empty()) return true;  // no type, as in the empty form
        for (const TypeChoice& t : kTypes) {
          if (sameIgnoringCase(value, t.name)) {
            form.checkedRadio = t.radioId;
            return true;
          }
        }
        error = "type must be PSD, BPSD or ON-OFF, not '" + value + "'";
        return false;
      case Slot::Filter:
        if (value.empty()) return true;  // no entry selected
        if (value.size() == 1 && value[0] >= '0' && value[0] <= '3') {
          form.filterSelection = value[0] - '0';
          return true;
        }
        error = "filter must be 0, 1, 2 or 3, not '" + value + "'";
        return false;
    }
  }
  error =
      "unknown setting '" + name + "' (W, Tvz, type, K, Ti, Td, N, Beta, Awindup, filter, Hyst)";
  return false;
}

}  // namespace

SettingsFields fieldBit(const std::string& name) {
  for (std::size_t i = 0; i < std::size(kFields); ++i)
    if (sameIgnoringCase(name, kFields[i].name)) return 1u << i;
  return 0;
}

bool settingsFromAssignments(const std::vector<std::string>& words, regSettings_float* out,
                             std::string& error, SettingsFields* named) {
  WordsForm form;
  SettingsFields seen = 0;
  for (const std::string& word : words) {
    const std::string name = word.substr(0, word.find('='));
    const SettingsFields bit = fieldBit(name);
    if ((seen & bit) != 0) {
      error = "setting '" + name + "' given twice";
      return false;
    }
    seen |= bit;
    if (!putWord(word, form, error)) return false;
  }
  if (named) *named = seen;
  Unconnected none;
  MainWindowLogic logic(form, none, none, none);
  *out = regSettings_float{};
  logic.UiGetEDITboxes(out);
  return true;
}

regSettings_float mergeSettings(const regSettings_float& base, const regSettings_float& given,
                                SettingsFields named) {
  regSettings_float merged = base;
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    if ((named & (1u << i)) == 0) continue;
    if (kFields[i].slot == Slot::Type)
      merged.iRegul = given.iRegul;
    else
      merged.*kFields[i].value = given.*kFields[i].value;
  }
  return merged;
}

regSettings_float asTheImageCarries(const regSettings_float& s) {
  regSettings_float held = s;
  ((s.iRegul & REGUL_ONOFF) != 0 ? held.iTi : held.iHyst) = 0.0f;
  return held;
}

const char* regulName(int8_t iRegul) {
  if (iRegul <= 0) return nullptr;
  if (iRegul == REGUL_PSD) return "PSD";
  if (iRegul == REGUL_BPSD) return "BPSD";
  return "ON-OFF";
}

std::string shortestFloat(float value) {
  char buf[32];
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, result.ptr);
}

nlohmann::ordered_json jsonNumber(float value) {
  if (!std::isfinite(value)) return nullptr;  // JSON has no NaN or infinity
  // The double of the float's shortest text prints as that text again;
  // whole numbers go in as integers, so 1 stays "1" and not "1.0".
  const double shortest = std::strtod(shortestFloat(value).c_str(), nullptr);
  if (shortest == std::trunc(shortest) && std::fabs(shortest) < 1e15)
    return static_cast<std::int64_t>(shortest);
  return shortest;
}

std::string dumpJson(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string formatSettingsText(const regSettings_float& s) {
  std::string out;
  for (const Field& f : kFields) {
    out += f.name;
    out += '=';
    if (f.slot == Slot::Type) {
      const char* type = regulName(s.iRegul);
      out += type ? type : "";
    } else {
      out += shortestFloat(s.*f.value);
    }
    out += '\n';
  }
  return out;
}

std::string formatSettingsJson(const regSettings_float& s) {
  // ordered_json keeps the printed order of the fields.
  nlohmann::ordered_json object;
  for (const Field& f : kFields) {
    if (f.slot == Slot::Type) {
      const char* type = regulName(s.iRegul);
      object[f.name] = type ? nlohmann::ordered_json(type) : nlohmann::ordered_json(nullptr);
    } else {
      object[f.name] = jsonNumber(s.*f.value);
    }
  }
  return dumpJson(object) + "\n";
}

}  // namespace kestrion::cli
