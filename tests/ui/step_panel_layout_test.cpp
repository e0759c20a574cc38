// The panel's table: where it lies, what it names, and that it leaves the
// main table alone.
#include "ui/step_panel_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace kestrion {
namespace {

bool overlaps(const ControlSpec& a, const ControlSpec& b) {
  // The comparisons are strict, so controls that merely share an edge do not overlap: one that
  // ends at x 100 leaves room for another starting at 100.
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST(StepPanelLayout, LiesInTheFreeAreaRightOfTheComPortBoxAndCoversNoMainControl) {
  // The first row must be the group box, because the other rows refer to it as number 1, counted
  // from one.
  const ControlSpec& box = kPanelControls[0];
  EXPECT_EQ(box.style, StyleSet::GroupBox);
  EXPECT_STREQ(box.caption, "Step response");
  EXPECT_EQ(box.x, kPanelLeft);
  EXPECT_EQ(box.y, kPanelTop);
  EXPECT_EQ(box.x + box.width, kPanelRight);
  EXPECT_EQ(box.y + box.height, kPanelBottom);
  for (const ControlSpec& row : kPanelControls) {
    SCOPED_TRACE(row.id);
    EXPECT_GE(row.x, kPanelLeft);
    EXPECT_GE(row.y, kPanelTop);
    EXPECT_LE(row.x + row.width, kPanelRight);
    EXPECT_LE(row.y + row.height, kPanelBottom);
    // Comparing addresses leaves out the box itself, which lies in no other box.
    if (&row != &box) {
      EXPECT_EQ(row.insideNumber, 1);
    }
    for (const ControlSpec& main : kControls) EXPECT_FALSE(overlaps(row, main)) << main.number;
  }
}

TEST(StepPanelLayout, IdentifiersAreUniqueAndOutsideTheMainTablesRange) {
  std::set<int> ids;
  for (const ControlSpec& row : kPanelControls) {
    // The main table's identifiers lie between 200 and 305, so both ends are excluded here.
    EXPECT_TRUE(row.id < 200 || row.id > 305) << row.id;
    EXPECT_TRUE(ids.insert(row.id).second) << row.id << " twice";
  }
}

TEST(StepPanelLayout, ControlsInsideTheBoxDoNotOverlapEachOther) {
  // Row 0 is skipped because the box covers all the others. Starting j after i tests each pair
  // once and no row against itself.
  for (std::size_t i = 1; i < kPanelControlCount; ++i)
    for (std::size_t j = i + 1; j < kPanelControlCount; ++j)
      EXPECT_FALSE(overlaps(kPanelControls[i], kPanelControls[j]))
          << kPanelControls[i].id << " and " << kPanelControls[j].id;
}

struct RecordingFactory : ControlFactory {
  void createControl(const ControlSpec& spec) override { made.push_back(spec.id); }
  // List entries are ignored, since this test compares nothing but the order of the identifiers.
  void addComboString(int, const char*) override {}
  bool clientRectAvailable() override { return true; }
  std::vector<int> made;
};

TEST(StepPanelLayout, CreationMakesEveryRowInTableOrder) {
  RecordingFactory factory;
  DoCreateStepPanel(factory);
  std::vector<int> expected;
  for (const ControlSpec& row : kPanelControls) expected.push_back(row.id);
  EXPECT_EQ(factory.made, expected);
}

}  // namespace
}  // namespace kestrion
