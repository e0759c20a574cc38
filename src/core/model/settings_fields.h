// The regulator's settings, one row a field, and its regulator types. The
// form reader, the command line (its NAME=VALUE names, help and bash
// completion), the window's session store and the tuner take their field
// lists from these tables; adding a field is a row here, a member of the
// two records (model/settings.h), its conversion (model/settings.cpp), its
// place in the image (model/settings_image.cpp), its control (ui/layout.cpp)
// and the board's default (sim/board.cpp).
//
// Contract:
// - Errors: none; a lookup of an unknown name gives null.
// - Threading: constant tables and pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/form_view.h"
#include "model/settings.h"

namespace kestrion {

enum class FieldKind {
  Number,  // an edit box holding one float
  Type,    // the three regulator radio buttons, into iRegul
  Filter,  // the filter combo box, its index into iFltr
};

// Which sets the 14-byte image carries a field for. Ti and the hysteresis
// share one slot: the image carries one of them, the host remembers the
// other.
enum class Carried {
  Always,
  UnlessOnOff,  // Ti: every type but ON-OFF
  OnlyOnOff,    // the hysteresis
};

// Where the image keeps a field: `byte` holds its upper bits. The 12-bit
// numbers go in pairs over three bytes; the first of a pair starts at the
// pair's first byte, the second in the low half of the pair's middle byte.
struct ImageSlot {
  int byte;
  int bits;  // 12 for the numbers, 8 for the filter, 4 for the type
  Carried carried;
};

struct SettingsField {
  const char* name;   // the command line's NAME and JSON key
  const char* label;  // beside its control in the window
  const char* unit;   // "" for a pure number
  FieldKind kind;
  float regSettings_float::*number;  // null for Type
  const FixedPointScale* fixed;      // range and grid; null for Type and Filter
  ImageSlot slot;
  int controlId;           // 0 for Type (three buttons)
  const char* sessionKey;  // the window's session store
  const char* help;        // what it is, for people
};

// In the order W, Tvz, type, K, Ti, Td, N, Beta, Awindup, filter, Hyst: the
// order the command line prints and documents them.
constexpr std::size_t kSettingsFieldCount = 11;
extern const SettingsField kSettingsFields[kSettingsFieldCount];

// The field called `name`, ignoring ASCII case, or null.
const SettingsField* findSettingsField(const char* name);
// The field that holds `number` (a member of regSettings_float), or null.
const SettingsField* fieldOf(float regSettings_float::*number);

// Every field of the table equal (floats compared as floats).
bool sameSettings(const regSettings_float& a, const regSettings_float& b);
// Whether the image carries `field` for a set of type `iRegul`.
bool imageCarries(const SettingsField& field, int8_t iRegul);
// The field that shares its slot with `field` and is carried when `field`
// is not, or null when `field` has its own slot.
const SettingsField* slotPartner(const SettingsField& field);

// The regulator types, in the order of their bits and buttons.
struct RegulatorType {
  int8_t value;  // iRegul
  const char* name;
  int buttonId;
};
constexpr std::size_t kRegulatorTypeCount = 3;
extern const RegulatorType kRegulatorTypes[kRegulatorTypeCount];

// The type a record holds as the form shows it: 1 PSD, 2 BPSD, every value
// from 3 up ON-OFF (its button is the last); null for none (0 or below).
const RegulatorType* shownRegulatorType(int8_t iRegul);
// The type called `name`, ignoring ASCII case, or null.
const RegulatorType* findRegulatorType(const char* name);
// Bit 2 marks ON-OFF, whose image carries the hysteresis in Ti's place.
bool carriesHysteresis(int8_t iRegul);

// The difference filters, by the index of their combo box entry.
constexpr int kFilterChoices = 4;
extern const char* const kFilterEntries[kFilterChoices];

}  // namespace kestrion
