// The checks of a set before it is sent, and their texts.
#include "model/settings_check.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "model/textnum.h"

namespace kestrion {

namespace {

// The characters of a box the form reads, and a little more than a box
// holds that the check looks at beyond them.
constexpr std::size_t kFormChars = 23;
// Well above kFormChars, so that text past the part the form reads is still seen and can be
// refused.
constexpr int kCheckedBytes = 256;

bool isBlank(char c) {
  // The cast is needed because std::isspace is undefined for negative char values other than EOF.
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Narrows the half-open range [from, to) from both ends; for blank text the two meet and the
// result is empty.
std::string withoutBlanks(const std::string& text) {
  std::size_t from = 0, to = text.size();
  while (from < to && isBlank(text[from])) ++from;
  while (to > from && isBlank(text[to - 1])) --to;
  return text.substr(from, to - from);
}

std::string boxText(FormView& form, int id) {
  char text[kCheckedBytes] = {};
  form.GetWindowText(id, text, kCheckedBytes);
  return text;
}

// As the form reads it, with blanks allowed after the number: the first 23
// characters, the first comma a point, then only blanks.
EntryError numberError(const std::string& text) {
  if (withoutBlanks(text).empty()) return EntryError::Empty;
  std::string read = text.substr(0, kFormChars);
  // Text past the 23rd character may only be blank. "1.5" with thirty blanks after it passes, but
  // a digit in 24th place is an error, since the form would read a different number than the one
  // shown.
  const std::string rest = text.substr(read.size());
  if (!withoutBlanks(rest).empty()) return EntryError::NotANumber;
  // Only the first comma is replaced: "1,5" reads as 1.5, while "1,2,3" becomes "1.2,3" and keeps
  // its second comma.
  if (char* comma = std::strchr(read.data(), ',')) *comma = '.';
  while (!read.empty() && isBlank(read.back())) read.pop_back();
  float value = 0;
  // value != value holds only for NaN, which is refused even if the reader accepts it.
  if (!readWholeFloat(read.c_str(), &value) || value != value) return EntryError::NotANumber;
  return EntryError::None;
}

const char* nameOf(const SettingsField& f, FieldNames names) {
  return names == FieldNames::Labels ? f.label : f.name;
}

std::string shown(float value) {
  char text[32];
  formatG(text, sizeof text, value);
  return text;
}

// "ON-OFF", or "type 3" for a value no button stands for exactly.
std::string typeText(int8_t type) {
  // The match is exact, so a type that combines bits of several buttons is shown by its number.
  for (const RegulatorType& t : kRegulatorTypes)
    if (t.value == type) return t.name;
  return "type " + std::to_string(type);
}

// "Ti", or "the hysteresis" for a field whose label is a word.
std::string inSentence(const SettingsField& f) {
  // A label equal to the name is a symbol and keeps its case; other labels are lowered and get an
  // article.
  if (std::strcmp(f.label, f.name) == 0) return f.name;
  std::string word = f.label;
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "the " + word;
}

}  // namespace

// Stops at the first bad box in table order. Boxes whose field is not sent for this regulator type
// are skipped, so an empty one there does not block the send.
EntryCheck checkSettingsBoxes(FormView& form, int8_t iRegul) {
  for (const SettingsField& f : kSettingsFields) {
    if (f.kind != FieldKind::Number || !imageCarries(f, iRegul)) continue;
    const EntryError error = numberError(boxText(form, f.controlId));
    if (error != EntryError::None) return {error, &f};
  }
  return {};
}

std::string entryProblemText(const EntryCheck& check) {
  // A default EntryCheck has no field, so a passed check gives an empty text, which entryErrorText
  // passes on.
  if (check.field == nullptr) return {};
  const std::string name = check.field->label;
  switch (check.error) {
    case EntryError::Empty:
      return name + " is empty";
    case EntryError::NotANumber:
      return name + " is not a number";
    case EntryError::None:
      break;
  }
  return {};
}

std::string entryErrorText(const EntryCheck& check) {
  const std::string problem = entryProblemText(check);
  if (problem.empty()) return {};
  return problem + (check.error == EntryError::Empty
                        ? ": type a value or press Load regulator first."
                        : ": nothing sent.");
}

std::vector<LimitedValue> limitedValues(const regSettings_float& typed, FormView* form) {
  // Works on a copy because the conversion writes limits back into its input. Going to fixed point
  // and back gives what the board will hold: a K of 100 is limited to 63, becomes 4032 counts and
  // returns as 63.
  regSettings_float sent = typed;
  regSettings_frac frac{};
  Settings_float2frac(&frac, &sent);
  Settings_frac2float2(&sent, &frac);
  std::vector<LimitedValue> out;
  for (const SettingsField& f : kSettingsFields) {
    if (f.fixed == nullptr) continue;
    const float value = typed.*f.number;
    // Only values outside the limits are listed, not those merely rounded to the grid: a K of 1.01
    // is sent as 1 without mention. NaN fails both comparisons and is not listed either.
    const bool beyond = value > f.fixed->highest || value < f.fixed->lowest;
    if (!beyond) continue;
    // With a form, the text is quoted as the user typed it, perhaps with a comma; without one, it
    // is formatted from the number.
    const std::string text = form ? withoutBlanks(boxText(*form, f.controlId)) : shown(value);
    out.push_back({&f, text, value, sent.*f.number});
  }
  return out;
}

std::string limitsText(const std::vector<LimitedValue>& limited, FieldNames names) {
  if (limited.empty()) return {};
  std::string text = "Sent with limits: ";
  for (std::size_t i = 0; i < limited.size(); ++i) {
    if (i > 0) text += ", ";
    const LimitedValue& l = limited[i];
    text += std::string(nameOf(*l.field, names)) + " " + l.typed + " \u2192 " + shown(l.sent);
  }
  return text;
}

// Finds the first field that the next type carries, the held type does not, and that is zero in
// `next`. Such a zero may come from the change of type rather than from a choice. Fields that
// every type carries are passed over.
const SettingsField* zeroFromSharedSlot(const regSettings_float& held,
                                        const regSettings_float& next) {
  for (const SettingsField& f : kSettingsFields) {
    if (f.slot.carried == Carried::Always) continue;
    if (imageCarries(f, next.iRegul) && !imageCarries(f, held.iRegul) && next.*f.number == 0.0f)
      return &f;
  }
  return nullptr;
}

const SettingsField* zeroNotCarried(const regSettings_float& loaded) {
  const bool named = std::any_of(std::begin(kRegulatorTypes), std::end(kRegulatorTypes),
                                 [&](const RegulatorType& t) { return t.value == loaded.iRegul; });
  // For a type outside the table nothing is reported.
  if (!named) return nullptr;
  for (const SettingsField& f : kSettingsFields) {
    if (f.slot.carried == Carried::Always) continue;
    // Unlike zeroFromSharedSlot, this looks at a single set: a zero in a field which the set's own
    // type does not carry.
    if (!imageCarries(f, loaded.iRegul) && loaded.*f.number == 0.0f) return &f;
  }
  return nullptr;
}

std::string sharedSlotText(const SettingsField& zero, int8_t boardType, FieldNames names) {
  const SettingsField* partner = slotPartner(zero);
  // Without a partner in the table, the sentence falls back to a general phrase.
  const std::string carried = partner ? inSentence(*partner) : std::string("another field");
  return std::string(nameOf(zero, names)) + " reads 0: the board's last set was " +
         typeText(boardType) + ", which carries " + carried + " in its place";
}

}  // namespace kestrion
