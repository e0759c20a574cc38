/*
 * Moves the form's boxes and the panel's switches to the session store and back as pairs of key
 * and text. Both directions walk the same tables, so each control is read under the key it was
 * written with. restore() comes before save(): the fault it meets stays in refused_, and save()
 * looks there before it touches the store. The form changes only after the whole text has been
 * read and parsed.
 */
#include "ui/session_keeper.h"

#include "model/export_files.h"
#include "model/settings_fields.h"

namespace kestrion {

namespace {

// The boxes beside the settings, by key.
struct KeptControl {
  int id;
  const char* key;
};
const KeptControl kOtherBoxes[] = {
    {ID_PORT_NAME, "port"}, {ID_FILE_NAME, "file"}, {ID_SAMPLES, "samples"}};

struct KeptSwitch {
  const char* key;
  bool PanelSwitches::*on;
};
// Pointers to members let reading and writing share this list; a further switch needs only a row
// here and its key.
const KeptSwitch kSwitches[] = {{kSessionKeyOverlay, &PanelSwitches::overlay},
                                {kSessionKeyScale, &PanelSwitches::scale},
                                {kSessionKeyKeepRuns, &PanelSwitches::keepRuns}};

// Longer texts are not what the window wrote: the file name box takes 259.
constexpr std::size_t kMaxText = kMaxFileName;

std::string textOf(FormView& form, int id) {
  // Zeroed, with one byte more than the longest text, so the result is a terminated string even
  // when nothing is written into it.
  char text[kMaxText + 1] = {};
  form.GetWindowText(id, text, sizeof text);
  return text;
}

// Null means the key is absent, which differs from an empty value: an empty one clears its text
// box. The pointer lives as long as `values`.
const std::string* valueOf(const SessionValues& values, const char* key) {
  const auto found = values.find(key);
  return found != values.end() ? &found->second : nullptr;
}

}  // namespace

const char* sessionFaultText(SessionFault fault) {
  switch (fault) {
    case SessionFault::None:
      return "is kept";
    case SessionFault::Unreadable:
      return "cannot be read";
    case SessionFault::Link:
      return "is a symbolic link";
    case SessionFault::NotPlainFile:
      return "cannot be read: it is no plain file";
    case SessionFault::TooLarge:
      return "is larger than 64 kB";
    case SessionFault::Malformed:
      return "is malformed";
    case SessionFault::Foreign:
      return "is not one this version keeps";
    case SessionFault::NoFolder:
      return "cannot be kept: no folder can be made for it";
    case SessionFault::Unwritable:
      return "cannot be written";
    case SessionFault::LinkNotWritten:
      return "is a symbolic link; it is not written through";
  }
  // Reached only by a value outside the enum.
  return "cannot be read";
}

SessionLines sessionOf(FormView& form, const PanelSwitches* switches) {
  SessionLines lines;
  for (const KeptControl& box : kOtherBoxes) lines.emplace_back(box.key, textOf(form, box.id));
  for (const SettingsField& field : kSettingsFields) {
    switch (field.kind) {
      case FieldKind::Number:
        lines.emplace_back(field.sessionKey, textOf(form, field.controlId));
        break;
      case FieldKind::Type: {
        // Stays empty when no button is checked; the key is written all the same.
        std::string regulator;
        for (const RegulatorType& t : kRegulatorTypes)
          if (form.IsDlgButtonChecked(t.buttonId)) regulator = t.name;
        lines.emplace_back(field.sessionKey, regulator);
        break;
      }
      case FieldKind::Filter:
        lines.emplace_back(field.sessionKey,
                           std::to_string(form.GetComboSelection(field.controlId)));
        break;
    }
  }
  if (switches != nullptr)
    for (const KeptSwitch& s : kSwitches)
      lines.emplace_back(s.key, switches->*s.on ? "true" : "false");
  return lines;
}

void putSession(const SessionValues& values, FormView& form, PanelSwitches* switches) {
  const auto putText = [&](int id, const char* key) {
    const std::string* text = valueOf(values, key);
    // A text that is too long is skipped whole rather than cut, since a cut file name would be
    // another name.
    if (text != nullptr && text->size() <= kMaxText) form.SetDlgItemText(id, text->c_str());
  };
  for (const KeptControl& box : kOtherBoxes) putText(box.id, box.key);
  for (const SettingsField& field : kSettingsFields) {
    const std::string* value = valueOf(values, field.sessionKey);
    switch (field.kind) {
      case FieldKind::Number:
        putText(field.controlId, field.sessionKey);
        break;
      case FieldKind::Type:
        // A name that matches no type leaves the buttons as they are. A match checks its button
        // and clears the others from ID_PSD to ID_ONOFF.
        for (const RegulatorType& t : kRegulatorTypes)
          if (value != nullptr && *value == t.name)
            form.CheckRadioButton(ID_PSD, ID_ONOFF, t.buttonId);
        break;
      case FieldKind::Filter:
        // Compares with the text of each index instead of parsing the value, so "01", "2x" or an
        // index past the last entry matches nothing and the box keeps its choice.
        for (int filter = 0; filter < kFilterChoices; ++filter)
          if (value != nullptr && *value == std::to_string(filter))
            form.SetComboSelection(field.controlId, filter);
        break;
    }
  }
  for (const KeptSwitch& s : kSwitches) {
    const std::string* value = valueOf(values, s.key);
    // Only these two exact words count; reading anything else as false would turn a switch off
    // because of a damaged value.
    if (switches != nullptr && value != nullptr && (*value == "true" || *value == "false"))
      switches->*s.on = *value == "true";
  }
}

SessionFault SessionKeeper::restore(FormView& form, PanelSwitches* switches, bool* restored) {
  if (restored != nullptr) *restored = false;
  // Each restore judges the store afresh, so a refusal from an earlier one does not block later
  // saves.
  refused_ = SessionFault::None;
  std::string bytes;
  SessionFault fault = file_.read(&bytes);
  SessionValues values;
  // No bytes means no store yet. It skips the parser, which could otherwise report a first start
  // as a fault and so keep save() from creating the store.
  if (fault == SessionFault::None && !bytes.empty()) {
    switch (parseSessionText(bytes, &values)) {
      case SessionTextError::None:
        break;
      case SessionTextError::TooLarge:
        fault = SessionFault::TooLarge;
        break;
      case SessionTextError::Foreign:
        fault = SessionFault::Foreign;
        break;
      case SessionTextError::Malformed:
        fault = SessionFault::Malformed;
        break;
    }
  }
  if (fault != SessionFault::None) {
    // Kept for save(), which would otherwise replace a store that the user may still want to
    // recover.
    refused_ = fault;
    return fault;
  }
  if (bytes.empty()) return SessionFault::None;
  putSession(values, form, switches);
  if (restored != nullptr) *restored = true;
  return SessionFault::None;
}

SessionFault SessionKeeper::save(FormView& form, const PanelSwitches* switches) const {
  // Write faults are returned but not remembered, so a later save tries again.
  if (refused_ != SessionFault::None) return refused_;
  return file_.write(sessionText(sessionOf(form, switches), lineEnd_));
}

}  // namespace kestrion
