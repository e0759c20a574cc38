// The settings-field and regulator-type tables, and the lookups over them.
#include "model/settings_fields.h"

#include <algorithm>
#include <iterator>

namespace kestrion {

namespace {

using F = regSettings_float;

// Folds only A to Z, by arithmetic and not through the C library, so the locale can't change which
// names match: "on-off" finds "ON-OFF". Bytes outside ASCII must be identical.
bool sameIgnoringCase(const char* a, const char* b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (lower(*a) != lower(*b)) return false;
  // The loop stops as soon as either string ends, so equality here means both ended together. "T"
  // against "Ti" leaves '\0' against 'i' and fails, which keeps a prefix from matching.
  return *a == *b;
}

}  // namespace

// clang-format off
const SettingsField kSettingsFields[kSettingsFieldCount] = {
  // name        label                   unit kind               number        fixed        image slot                     control     session key       help
  {"W",        "W",                     "V",  FieldKind::Number,  &F::iW,        &kWScale,     {1, 12, Carried::Always},       ID_W,        "form/W",          "setpoint"},
  {"Tvz",      "Tvz",                   "s",  FieldKind::Number,  &F::iTvz,      &kTvzScale,   {2, 12, Carried::Always},       ID_TVZ,      "form/Tvz",        "sampling period"},
  {"type",     "Regulator",             "",   FieldKind::Type,    nullptr,       nullptr,      {0, 4, Carried::Always},        0,           "form/regulator",  "regulator type"},
  {"K",        "K",                     "",   FieldKind::Number,  &F::iK,        &kGainScale,  {4, 12, Carried::Always},       ID_K,        "form/K",          "gain"},
  {"Ti",       "Ti",                    "s",  FieldKind::Number,  &F::iTi,       &kGainScale,  {5, 12, Carried::UnlessOnOff},  ID_TI,       "form/Ti",         "integral time"},
  {"Td",       "Td",                    "s",  FieldKind::Number,  &F::iTd,       &kGainScale,  {7, 12, Carried::Always},       ID_TD,       "form/Td",         "derivative time"},
  {"N",        "N",                     "",   FieldKind::Number,  &F::iN,        &kGainScale,  {8, 12, Carried::Always},       ID_N,        "form/N",          "derivative filter"},
  {"Beta",     "Beta",                  "",   FieldKind::Number,  &F::iBeta,     &kGainScale,  {10, 12, Carried::Always},      ID_BETA,     "form/Beta",       "setpoint weight"},
  {"Awindup",  "Dynamic antiwindup",    "",   FieldKind::Number,  &F::iAwindup,  &kGainScale,  {11, 12, Carried::Always},      ID_AWINDUP,  "form/Awindup",    "dynamic anti-windup"},
  {"filter",   "Difference filtering",  "",   FieldKind::Filter,  &F::iFltr,     nullptr,      {13, 8, Carried::Always},       ID_FILTER,   "form/filter",     "difference filtering"},
  {"Hyst",     "Hysteresis",            "V",  FieldKind::Number,  &F::iHyst,     &kHystScale,  {5, 12, Carried::OnlyOnOff},    ID_HYST,     "form/Hyst",       "hysteresis of ON-OFF"},
};

// shownRegulatorType picks a row by position, not by its value, so the order PSD, BPSD, ON-OFF
// must stay, with ON-OFF last to take the higher values.
const RegulatorType kRegulatorTypes[kRegulatorTypeCount] = {
  {REGUL_PSD,   "PSD",    ID_PSD},
  {REGUL_BPSD,  "BPSD",   ID_BPSD},
  {REGUL_ONOFF, "ON-OFF", ID_ONOFF},
};
// clang-format on

const char* const kFilterEntries[kFilterChoices] = {"No filtering", "Simple filter",
                                                    "Back differences", "Impulse invariant"};

const SettingsField* findSettingsField(const char* name) {
  for (const SettingsField& f : kSettingsFields)
    if (sameIgnoringCase(name, f.name)) return &f;
  return nullptr;
}

// Compares member pointers, so no record is needed. A null `number` matches the Type row, whose
// own pointer is null.
const SettingsField* fieldOf(float regSettings_float::*number) {
  for (const SettingsField& f : kSettingsFields)
    if (f.number == number) return &f;
  return nullptr;
}

// Ti and the hysteresis both count, even the one the image would leave out for this type. A NaN in
// a field makes a record differ even from its own copy.
bool sameSettings(const regSettings_float& a, const regSettings_float& b) {
  return std::all_of(
      std::begin(kSettingsFields), std::end(kSettingsFields), [&](const SettingsField& f) {
        // The kind is tested first because the Type row has a null member pointer, which must not
        // be dereferenced.
        return f.kind == FieldKind::Type ? a.iRegul == b.iRegul : a.*f.number == b.*f.number;
      });
}

bool imageCarries(const SettingsField& field, int8_t iRegul) {
  switch (field.slot.carried) {
    case Carried::UnlessOnOff:
      return !carriesHysteresis(iRegul);
    case Carried::OnlyOnOff:
      return carriesHysteresis(iRegul);
    case Carried::Always:
      break;
  }
  return true;
}

// Ti and Hyst both sit at byte 5 under opposite conditions, so each finds the other.
const SettingsField* slotPartner(const SettingsField& field) {
  if (field.slot.carried == Carried::Always) return nullptr;
  // The field itself is skipped by address, so `field` must be a row of kSettingsFields: a copy of
  // the Ti row would get Ti back, not Hyst.
  for (const SettingsField& f : kSettingsFields)
    if (&f != &field && f.slot.byte == field.slot.byte && f.slot.carried != Carried::Always)
      return &f;
  return nullptr;
}

const RegulatorType* shownRegulatorType(int8_t iRegul) {
  // Without this, 0 or a negative type would index before the table.
  if (iRegul <= 0) return nullptr;
  // Types 1 and 2 give rows 0 and 1; from 3 up the minimum holds the index at 2, so 4 gives min(4,
  // 3) - 1 = 2.
  return &kRegulatorTypes[std::min<int>(iRegul, kRegulatorTypeCount) - 1];
}

const RegulatorType* findRegulatorType(const char* name) {
  for (const RegulatorType& t : kRegulatorTypes)
    if (sameIgnoringCase(name, t.name)) return &t;
  return nullptr;
}

bool carriesHysteresis(int8_t iRegul) {
  // Only the ON-OFF bit is tested, so regParsRegParseBuf can pass the image's first byte whole,
  // with W's sign flag still in it.
  return (static_cast<uint8_t>(iRegul) & REGUL_ONOFF) != 0;
}

}  // namespace kestrion
