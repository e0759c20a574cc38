// The main window's controls, as data: every front end creates its controls
// from this one table, in its order, at these client coordinates.
//
// Contract: identifiers repeat (every label is 0, two group boxes are 305);
// nothing looks a control up but by the identifiers the form uses.
#pragma once

#include <cstddef>

#include "model/form_view.h"
#include "model/settings_fields.h"

namespace kestrion {

enum class ControlClass { Button, Static, Edit, ComboBox };

enum class StyleSet { GroupBox, Label, EditBox, PushButton, RadioButton, ComboBox, CheckBox };

// Style flags a row adds to, or takes from, its style set.
enum StyleExtra : unsigned {
  EXTRA_NONE = 0,
  EXTRA_WS_GROUP = 1u << 0,     // adds WS_GROUP
  EXTRA_WS_TABSTOP = 1u << 1,   // adds WS_TABSTOP
  EXTRA_NO_WS_GROUP = 1u << 2,  // removes the set's WS_GROUP
  EXTRA_DIALOG_FONT = 1u << 3,  // the system's dialog font, not the window's default
};

struct ControlSpec {
  int number;  // 1-based creation order
  ControlClass cls;
  const char* className;  // "BUTTON", "STATIC", "EDIT", "ComboBox"
  const char* caption;
  int id;
  int x, y, width, height;
  StyleSet style;
  unsigned extra;    // StyleExtra flags
  int insideNumber;  // number of the enclosing group box, 0 for none
};

extern const ControlSpec kControls[41];
constexpr std::size_t kControlCount = 41;
// Rows 1 to 31 (settings column, bottom boxes); rows 32 to 41 (top row).
constexpr std::size_t kSettingsControlCount = 31;

// Creates the controls a front end shows.
class ControlFactory {
 public:
  virtual void createControl(const ControlSpec& spec) = 0;
  // Appends an entry to the combo box `id`.
  virtual void addComboString(int id, const char* text) = 0;
  // Whether the main window's client rectangle can be queried.
  virtual bool clientRectAvailable() = 0;

 protected:
  ~ControlFactory() = default;
};

// Controls 1 to 31; the four filter entries go into the combo box right after
// it is created.
void DoCreateRegSettingsWindow(ControlFactory& factory);
// Controls 32 to 41, only when the client rectangle can be had.
void DoCreateCtrlPanel(ControlFactory& factory);

// The window's size and title.
constexpr int kWindowWidth = 1366;
constexpr int kWindowHeight = 768;
constexpr const char* kWindowTitle = "Regulator settings Kestrion";

}  // namespace kestrion
