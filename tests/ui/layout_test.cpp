// The control table and the two creation steps that front ends build from.
#include "ui/layout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kestrion {
namespace {

// Controls and list entries share one log, so a test can check how the two kinds of call
// interleave: control 25 is logged as "#25", an entry of list 250 as "250:Simple filter".
struct RecordingFactory : ControlFactory {
  void createControl(const ControlSpec& spec) override {
    log.push_back("#" + std::to_string(spec.number));
  }
  void addComboString(int id, const char* text) override {
    log.push_back(std::to_string(id) + ":" + text);
  }
  bool clientRectAvailable() override { return rectAvailable; }

  bool rectAvailable = true;
  std::vector<std::string> log;
};

std::vector<std::string> numbers(int first, int last) {
  std::vector<std::string> out;
  for (int n = first; n <= last; ++n) out.push_back("#" + std::to_string(n));
  return out;
}

TEST(Layout, SettingsStepCreatesRows1To31WithTheFilterEntriesRightAfterTheComboBox) {
  RecordingFactory factory;
  DoCreateRegSettingsWindow(factory);
  // The four list entries must come straight after control 24 and before 25, so the expected log
  // is built in three pieces, with both ends of each number range included.
  std::vector<std::string> expected = numbers(1, 24);
  for (const char* e :
       {"250:No filtering", "250:Simple filter", "250:Back differences", "250:Impulse invariant"})
    expected.push_back(e);
  for (const std::string& n : numbers(25, 31)) expected.push_back(n);
  EXPECT_EQ(factory.log, expected);
}

TEST(Layout, TopRowIsCreatedOnlyWhenTheClientRectangleCanBeHad) {
  RecordingFactory factory;
  DoCreateCtrlPanel(factory);
  EXPECT_EQ(factory.log, numbers(32, 41));

  // Without a client rectangle the settings step still logs its 31 rows and 4 list entries. The
  // panel step then adds nothing, which is why the last entry remains "#31".
  RecordingFactory noRect;
  noRect.rectAvailable = false;
  DoCreateRegSettingsWindow(noRect);
  DoCreateCtrlPanel(noRect);
  EXPECT_EQ(noRect.log.size(), 31u + 4u);
  EXPECT_EQ(noRect.log.back(), "#31");
}

TEST(Layout, RowsAreInCreationOrderAndClassNamesMatchTheirClass) {
  const std::map<ControlClass, std::string> names = {{ControlClass::Button, "BUTTON"},
                                                     {ControlClass::Static, "STATIC"},
                                                     {ControlClass::Edit, "EDIT"},
                                                     {ControlClass::ComboBox, "ComboBox"}};
  for (std::size_t i = 0; i < kControlCount; ++i) {
    const ControlSpec& c = kControls[i];
    // Numbers are the index plus one. Other tests depend on this when they look up an enclosing
    // box as kControls[insideNumber - 1].
    EXPECT_EQ(c.number, static_cast<int>(i) + 1);
    EXPECT_EQ(c.className, names.at(c.cls)) << c.number;
    // Comparing the two conditions with each other tests both directions: a label with an id
    // fails, and so does a row with id 0 that is no label.
    EXPECT_EQ(c.id == 0, c.style == StyleSet::Label) << c.number;  // labels, and only they, are 0
  }
}

TEST(Layout, EveryFormIdentifierNamesExactlyOneControl) {
  std::map<int, int> count;
  for (const ControlSpec& c : kControls) ++count[c.id];
  for (int id : {200, 201, 203, 205, 207, 219, 220, 221, 222, 223, 224,
                 225, 226, 227, 228, 230, 231, 240, 241, 242, 250})
    EXPECT_EQ(count[id], 1) << id;
  EXPECT_EQ(count[305], 2);  // "ON-OFF parameters" and "COM port"
  // These ids are asked for with count(), because count[id] would itself insert an entry of zero
  // for an absent id.
  for (int unused : {202, 204, 206, 229}) EXPECT_EQ(count.count(unused), 0u) << unused;
}

TEST(Layout, EachControlLiesInsideTheGroupBoxThatEnclosesIt) {
  for (const ControlSpec& c : kControls) {
    // Zero means that no group box encloses the control; other values are row numbers starting at
    // 1.
    if (c.insideNumber == 0) continue;
    const ControlSpec& g = kControls[c.insideNumber - 1];
    // A failed assertion ends the test here, since the bounds below mean nothing if the row is not
    // a group box.
    ASSERT_EQ(g.style, StyleSet::GroupBox) << c.number;
    EXPECT_LT(g.number, c.number);
    EXPECT_GE(c.x, g.x) << c.number;
    EXPECT_GE(c.y, g.y) << c.number;
    EXPECT_LE(c.x + c.width, g.x + g.width) << c.number;
    EXPECT_LE(c.y + c.height, g.y + g.height) << c.number;
  }
}

TEST(Layout, NoControlOverlapsTheGraphArea) {
  // The plot's background spans x 280..1306, y 80..608.
  for (const ControlSpec& c : kControls) {
    // One separating side is enough, and touching edges count as apart: a control with x 100 and
    // width 180 ends at 280 and passes.
    const bool apart = c.x + c.width <= 280 || c.x >= 1306 || c.y + c.height <= 80 || c.y >= 608;
    EXPECT_TRUE(apart) << "control " << c.number << " \"" << c.caption << '"';
  }
}

TEST(Layout, OnlyTheFileNameBoxStartsWithText) {
  for (const ControlSpec& c : kControls) {
    if (c.style != StyleSet::EditBox) continue;
    EXPECT_STREQ(c.caption, c.id == ID_FILE_NAME ? "Ht.txt" : "") << c.number;
  }
}

// Every settings field is shown by a control of the right kind, and each
// type's button carries its name.
TEST(Layout, EverySettingsFieldHasItsControl) {
  // Gives the first row with the id, or null. The callers assert that it is not null before they
  // read the row.
  const auto control = [](int id) -> const ControlSpec* {
    for (const ControlSpec& c : kControls)
      if (c.id == id) return &c;
    return nullptr;
  };
  for (const SettingsField& f : kSettingsFields) {
    // The type is chosen by a group of radio buttons instead of one control, so the second loop
    // checks it through kRegulatorTypes.
    if (f.kind == FieldKind::Type) continue;
    const ControlSpec* c = control(f.controlId);
    ASSERT_NE(c, nullptr) << f.name;
    EXPECT_EQ(c->cls, f.kind == FieldKind::Number ? ControlClass::Edit : ControlClass::ComboBox)
        << f.name;
  }
  for (const RegulatorType& t : kRegulatorTypes) {
    const ControlSpec* c = control(t.buttonId);
    ASSERT_NE(c, nullptr) << t.name;
    EXPECT_EQ(c->style, StyleSet::RadioButton) << t.name;
    EXPECT_STREQ(c->caption, t.name);
  }
}

}  // namespace
}  // namespace kestrion
