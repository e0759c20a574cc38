// Each layout style set becomes the window and extended styles the controls
// are created with.
#include <gtest/gtest.h>

#include "win32/win_views.h"

namespace kestrion {
namespace {

// One row of the table: the inputs to controlStyleFor and the exact style words it must return for
// them.
struct StyleCase {
  StyleSet set;
  // EXTRA_ flags or'ed together, so one row can ask for several at once, as the second RadioButton
  // row does.
  unsigned extra;
  DWORD style;
  DWORD exStyle;
};

// Present in every expected style; 0x40000000 | 0x10000000 = 0x50000000.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// WS_GROUP is part of some sets and an extra for others: a Label has it until EXTRA_NO_WS_GROUP
// takes it away (0x50020000 becomes 0x50000000), while a GroupBox or RadioButton gains it through
// EXTRA_WS_GROUP. SS_LEFT and BS_PUSHBUTTON are zero, so they add no bits to compare.
const StyleCase kCases[] = {
    {StyleSet::GroupBox, EXTRA_NONE, kChild | WS_CLIPCHILDREN | BS_GROUPBOX, WS_EX_CONTROLPARENT},
    {StyleSet::GroupBox, EXTRA_WS_GROUP, kChild | WS_CLIPCHILDREN | BS_GROUPBOX | WS_GROUP,
     WS_EX_CONTROLPARENT},
    {StyleSet::Label, EXTRA_NONE, kChild | WS_GROUP | SS_LEFT, 0},
    {StyleSet::Label, EXTRA_WS_TABSTOP, kChild | WS_GROUP | SS_LEFT | WS_TABSTOP, 0},
    {StyleSet::Label, EXTRA_NO_WS_GROUP, kChild | SS_LEFT, 0},
    {StyleSet::EditBox, EXTRA_NONE,
     kChild | WS_GROUP | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
    {StyleSet::PushButton, EXTRA_NONE, kChild | WS_GROUP | BS_PUSHBUTTON, 0},
    {StyleSet::PushButton, EXTRA_WS_TABSTOP, kChild | WS_GROUP | BS_PUSHBUTTON | WS_TABSTOP, 0},
    {StyleSet::RadioButton, EXTRA_NONE, kChild | BS_AUTORADIOBUTTON, WS_EX_WINDOWEDGE},
    {StyleSet::RadioButton, EXTRA_WS_GROUP | EXTRA_WS_TABSTOP,
     kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, WS_EX_WINDOWEDGE},
    {StyleSet::ComboBox, EXTRA_NONE, kChild | WS_GROUP | CBS_DROPDOWN | CBS_HASSTRINGS, 0},
    {StyleSet::CheckBox, EXTRA_WS_TABSTOP, kChild | WS_GROUP | BS_AUTOCHECKBOX | WS_TABSTOP, 0},
    // The font is the factory's business, not a window style.
    {StyleSet::PushButton, EXTRA_DIALOG_FONT, kChild | WS_GROUP | BS_PUSHBUTTON, 0},
};

TEST(ControlStyle, EachSetWithItsExtras) {
  for (const StyleCase& c : kCases) {
    const ControlStyle s = controlStyleFor(c.set, c.extra);
    // Whole words are compared, so a stray bit fails as well as a missing one. EXPECT lets the
    // remaining rows run after a mismatch, and the message identifies the row.
    EXPECT_EQ(s.style, c.style) << "set " << static_cast<int>(c.set) << " extra " << c.extra;
    EXPECT_EQ(s.exStyle, c.exStyle) << "set " << static_cast<int>(c.set) << " extra " << c.extra;
  }
}

}  // namespace
}  // namespace kestrion
