// What a set of settings means before it leaves: the boxes that hold no
// number, the values the conversion will limit, and the field that reads 0
// only because the board's set carried the other one of a shared slot.
// The window says these in its status line, the command line on standard
// error (and as JSON).
//
// Contract:
// - Errors: none; each check returns what it found.
// - Texts: UTF-8, for people; the window names a field by its label, the
//   command line by its name.
// - Threading: no state; the FormView's thread.
#pragma once

#include <string>
#include <vector>

#include "model/form_view.h"
#include "model/settings.h"
#include "model/settings_fields.h"

namespace kestrion {

enum class EntryError { None, Empty, NotANumber };

struct EntryCheck {
  EntryError error = EntryError::None;
  const SettingsField* field = nullptr;  // the first box at fault, in table order
};

// Whether every numeric box that a set of type `iRegul` sends holds a number
// and nothing else: blanks around it, the first comma read as the point,
// within the characters the form reads (23). "abc", "1.2.3", "5V", "-" and
// "nan" are no numbers. The box of the slot's other field (the hysteresis
// for PSD, Ti for ON-OFF) is not looked at: it does not leave the host.
EntryCheck checkSettingsBoxes(FormView& form, int8_t iRegul);
// "K is not a number: nothing sent." or "W is empty: type a value or press
// Load regulator first."
std::string entryErrorText(const EntryCheck& check);
// The fault alone: "K is not a number", "W is empty"; empty for none.
std::string entryProblemText(const EntryCheck& check);

enum class FieldNames { Labels, Names };

struct LimitedValue {
  const SettingsField* field;
  std::string typed;  // the box's text without its blanks, or the typed value
  float typedValue;
  float sent;  // the value the board receives, as the form shows it after
};

// The number fields of `typed` beyond their range, with what is sent for
// each; rounding to the grid alone is no limit. `form`, when given, supplies
// the text typed; otherwise the typed value is printed.
std::vector<LimitedValue> limitedValues(const regSettings_float& typed, FormView* form);
// "Sent with limits: K 99999 → 63, N 1000 → 63"; empty for none.
std::string limitsText(const std::vector<LimitedValue>& limited, FieldNames names);

// The field of a shared slot that `next` carries and that reads 0 because
// `held`, the board's set, carried the other of the slot; null for none.
const SettingsField* zeroFromSharedSlot(const regSettings_float& held,
                                        const regSettings_float& next);
// The field of a shared slot that a set read from the board shows as 0
// because the board's type (PSD, BPSD or ON-OFF) carries the other one;
// null for none.
const SettingsField* zeroNotCarried(const regSettings_float& loaded);
// "Ti reads 0: the board's last set was ON-OFF, which carries the
// hysteresis in its place".
std::string sharedSlotText(const SettingsField& zero, int8_t boardType, FieldNames names);

}  // namespace kestrion
