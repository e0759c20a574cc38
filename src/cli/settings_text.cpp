/*
 * Converts between settings records and text by walking one table, kSettingsFields, whose order
 * fixes both the printed order and the bit each field has in a SettingsFields mask. Reading checks
 * every word first and stores its value in a WordsForm, a form without a window; only when all
 * words have passed does UiGetEDITboxes turn that form into a record. mergeSettings then uses the
 * mask to lay the named fields over another record. Printing goes the other way, straight from the
 * record to lines, JSON or the help text.
 */
#include "cli/settings_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>

#include "model/settings_form.h"

namespace kestrion::cli {

namespace {

// "PSD, BPSD or ON-OFF" with `last` before the last name.
std::string choiceList(const char* last) {
  std::string out;
  for (std::size_t i = 0; i < kRegulatorTypeCount; ++i) {
    if (i > 0) out += i + 1 == kRegulatorTypeCount ? last : ", ";
    out += kRegulatorTypes[i].name;
  }
  return out;
}

// Joins like choiceList, for the filter digits. Each choice is one character counted from '0', so
// this and the check in putWord hold for at most ten choices.
std::string filterList(const char* last) {
  std::string out;
  for (int i = 0; i < kFilterChoices; ++i) {
    if (i > 0) out += i + 1 == kFilterChoices ? last : ", ";
    out += static_cast<char>('0' + i);
  }
  return out;
}

std::string settingNames(const char* between) {
  std::string out;
  for (const SettingsField& f : kSettingsFields) {
    if (!out.empty()) out += between;
    out += f.name;
  }
  return out;
}

// The settings form with nothing in it but what the words put there.
class WordsForm : public FormView {
 public:
  int GetWindowText(int id, char* buf, int size) override {
    if (size <= 0) return 0;
    // Indexing the map adds an empty text for a control no word named, so the reader sees an empty
    // box there.
    const std::string& text = texts[id];
    // One byte is kept for the terminator: a buffer of 24 takes at most 23 characters.
    const int n = std::min(static_cast<int>(text.size()), size - 1);
    std::memcpy(buf, text.data(), static_cast<std::size_t>(n));
    buf[n] = '\0';
    return n;
  }
  void SetDlgItemText(int, const char*) override {}
  int IsDlgButtonChecked(int id) override { return id == checkedRadio ? 1 : 0; }
  void CheckRadioButton(int, int, int) override {}
  void EnableDlgItem(int, bool) override {}  // the words have no controls
  int GetComboSelection(int) override { return filterSelection; }
  void SetComboSelection(int, int) override {}
  void InvalidateRect(const Rect&) override {}

  std::map<int, std::string> texts;
  // 0 while no type was given; otherwise the button id of the type.
  int checkedRadio = 0;
  int filterSelection = -1;
};

// The characters of an edit box that the form reads.
constexpr std::size_t kFormNumberChars = 23;

// Whether scanf's "%f" takes all of `text` once its first comma is a point,
// as the form reads it, and gives a number: "nan" would go out as 0. The CLI
// never sets a locale, so scanf reads the C locale's numbers, as the form's
// reader does.
bool isWholeNumber(std::string text) {
  // Only the first comma changes: "1,5" becomes "1.5" and passes, while "1,2,3" becomes "1.2,3",
  // where "%f" stops after 3 of 5 characters and the text is refused.
  const std::size_t comma = text.find(',');
  if (comma != std::string::npos) text[comma] = '.';
  float value = 0;
  int used = -1;
  return std::sscanf(text.c_str(), "%f%n", &value, &used) == 1 &&
         used == static_cast<int>(text.size()) && !std::isnan(value);
}

// The field called `name`; a name holding a NUL is none.
const SettingsField* fieldNamed(const std::string& name) {
  // c_str() ends at the first NUL, so without this test a name such as K, NUL, x would be found as
  // K.
  return name.find('\0') == std::string::npos ? findSettingsField(name.c_str()) : nullptr;
}

// Checks one word and puts its value into the form; on false, `error` holds the reason. It doesn't
// notice repeats, which the caller rules out beforehand.
bool putWord(const std::string& word, WordsForm& form, std::string& error) {
  const std::size_t eq = word.find('=');
  const std::string name = word.substr(0, eq);
  // Without '=', eq is npos and eq + 1 wraps to 0, so the value is the whole word: a bare "K"
  // fails with "K takes a number, not 'K'".
  const std::string value = word.substr(eq + 1);
  const SettingsField* field = fieldNamed(name);
  if (field != nullptr) {
    const SettingsField& f = *field;
    switch (f.kind) {
      case FieldKind::Number:
        // The length is tested here because the form's reader would cut a longer text after this
        // check had passed it, and so read another number than the one typed.
        if (value.size() > kFormNumberChars || value.find('\0') != std::string::npos ||
            !isWholeNumber(value)) {
          error = std::string(f.name) + " takes a number, not '" + value + "'";
          if (value.size() > kFormNumberChars) error += " (at most 23 characters)";
          return false;
        }
        form.texts[f.controlId] = value;
        return true;
      case FieldKind::Type:
        // This also lets the line "type=", which formatSettingsText prints for a record without a
        // type, be read back. The field still counts as named, so a merge clears the type.
        if (value.empty()) return true;  // no type, as in the empty form
        if (const RegulatorType* t = findRegulatorType(value.c_str())) {
          form.checkedRadio = t->buttonId;
          return true;
        }
        error = "type must be " + choiceList(" or ") + ", not '" + value + "'";
        return false;
      case FieldKind::Filter:
        if (value.empty()) return true;  // no entry selected
        // Exactly one digit is taken, so "01" is refused although its value would be in range.
        if (value.size() == 1 && value[0] >= '0' && value[0] < '0' + kFilterChoices) {
          form.filterSelection = value[0] - '0';
          return true;
        }
        error = "filter must be " + filterList(" or ") + ", not '" + value + "'";
        return false;
    }
  }
  error = "unknown setting '" + name + "' (" + settingNames(", ") + ")";
  return false;
}

// The bit of the field `name`, 0 for none.
SettingsFields fieldBit(const std::string& name) {
  // The pointer's distance from the table's start is the field's index, the same one mergeSettings
  // shifts by. K, fourth in the table, has index 3 and so bit 8.
  const SettingsField* f = fieldNamed(name);
  return f ? 1u << (f - kSettingsFields) : 0;
}

}  // namespace

// On failure neither `out` nor `named` is written, so the caller's values stay as they were. No
// words at all succeed, with an empty mask and the empty form's record.
bool settingsFromAssignments(const std::vector<std::string>& words, regSettings_float* out,
                             std::string& error, SettingsFields* named) {
  WordsForm form;
  SettingsFields seen = 0;
  for (const std::string& word : words) {
    const std::string name = word.substr(0, word.find('='));
    const SettingsFields bit = fieldBit(name);
    // An unknown name has bit 0 and can't match here; putWord reports it. With "K=1 K=2" the
    // second word finds its bit set and ends the reading.
    if ((seen & bit) != 0) {
      error = "setting '" + name + "' given twice";
      return false;
    }
    seen |= bit;
    if (!putWord(word, form, error)) return false;
  }
  if (named) *named = seen;
  *out = regSettings_float{};
  UiGetEDITboxes(form, out);
  return true;
}

regSettings_float mergeSettings(const regSettings_float& base, const regSettings_float& given,
                                SettingsFields named) {
  regSettings_float merged = base;
  for (std::size_t i = 0; i < kSettingsFieldCount; ++i) {
    // Fields outside the mask keep the base's value, so a mask of 0 returns `base` unchanged.
    if ((named & (1u << i)) == 0) continue;
    // The type lives in iRegul and is copied by name; the other fields, the filter included, are
    // reached through the table's member pointer.
    if (kSettingsFields[i].kind == FieldKind::Type)
      merged.iRegul = given.iRegul;
    else
      merged.*kSettingsFields[i].number = given.*kSettingsFields[i].number;
  }
  return merged;
}

// For an ON-OFF record with Ti 5 and Hyst 0.2, the result has Ti 0 and Hyst 0.2; with type PSD it
// has Ti 5 and Hyst 0.
regSettings_float asTheImageCarries(const regSettings_float& s) {
  regSettings_float held = s;
  for (const SettingsField& f : kSettingsFields)
    if (!imageCarries(f, s.iRegul)) held.*f.number = 0.0f;
  return held;
}

const char* regulName(int8_t iRegul) {
  const RegulatorType* type = shownRegulatorType(iRegul);
  return type ? type->name : nullptr;
}

std::string settingsHelp() {
  const auto number = [](double v) {
    char buf[32];
    // to_chars writes the shortest text that reads back as the same double, without a terminator,
    // so the string ends at the returned pointer. 32 bytes hold any double in this form.
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
  };
  std::string out;
  for (const SettingsField& f : kSettingsFields) {
    std::string line = "  " + std::string(f.name);
    // resize pads to a fixed column but would also cut: two spaces and a name leave a gap only for
    // names of up to 8 characters. The unit column below has room for 4.
    line.resize(11, ' ');
    line += f.unit;
    line.resize(15, ' ');
    switch (f.kind) {
      case FieldKind::Number: {
        const FixedPointScale& s = *f.fixed;
        line += number(s.lowest) + " to " + number(s.highest);
        // The note in brackets appears only when a value above the range is replaced by something
        // other than the highest value.
        if (s.replacement != static_cast<float>(s.highest))
          line += " (above: " + shortestFloat(s.replacement) + ")";
        line += ", grid 1/" + number(s.counts) + ": " + f.help;
        break;
      }
      case FieldKind::Type:
        line += choiceList(", ") + ": " + f.help;
        break;
      case FieldKind::Filter:
        line += filterList(", ") + ": " + f.help;
        for (int i = 0; i < kFilterChoices; ++i)
          line +=
              "\n" + std::string(17, ' ') + static_cast<char>('0' + i) + " " + kFilterEntries[i];
        break;
    }
    out += line + "\n";
  }
  return out;
}

nlohmann::ordered_json jsonNumber(float value) {
  if (!std::isfinite(value)) return nullptr;  // JSON has no NaN or infinity
  // The double of the float's shortest text prints as that text again;
  // whole numbers go in as integers, so 1 stays "1" and not "1.0".
  const double shortest = std::strtod(shortestFloat(value).c_str(), nullptr);
  // The bound keeps the cast well inside int64_t, whose limit is about 9.2e18; larger whole
  // numbers stay doubles. 0.1f goes out as 0.1, not as 0.10000000149.
  if (shortest == std::trunc(shortest) && std::fabs(shortest) < 1e15)
    return static_cast<std::int64_t>(shortest);
  return shortest;
}

std::string dumpJson(const nlohmann::ordered_json& value) {
  // -1 puts everything on one line and false leaves non-ASCII characters unescaped. The library's
  // default handler would throw on invalid UTF-8.
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string formatSettingsText(const regSettings_float& s) {
  std::string out;
  for (const SettingsField& f : kSettingsFields) {
    out += f.name;
    out += '=';
    if (f.kind == FieldKind::Type) {
      const char* type = regulName(s.iRegul);
      // regulName gives null for no type, which must not be appended to a string; the line is then
      // "type=".
      out += type ? type : "";
    } else {
      out += shortestFloat(s.*f.number);
    }
    out += '\n';
  }
  return out;
}

std::string formatSettingsJson(const regSettings_float& s) {
  return dumpJson(settingsJson(s)) + "\n";
}

nlohmann::ordered_json settingsJson(const regSettings_float& s) {
  // ordered_json keeps the printed order of the fields.
  nlohmann::ordered_json object;
  for (const SettingsField& f : kSettingsFields) {
    if (f.kind == FieldKind::Type) {
      const char* type = regulName(s.iRegul);
      // Both branches are wrapped as JSON values because a string pointer and nullptr would
      // otherwise become a null char pointer, not a JSON null.
      object[f.name] = type ? nlohmann::ordered_json(type) : nlohmann::ordered_json(nullptr);
    } else {
      object[f.name] = jsonNumber(s.*f.number);
    }
  }
  return object;
}

}  // namespace kestrion::cli
