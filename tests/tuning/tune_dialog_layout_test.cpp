// The Tune dialog's controls as the factory gets them: inside the dialog,
// none over another but the group box around the limits, every identifier
// once and apart from the main window's and the panel's, a cell for every
// row and column.
#include "tuning/tune_dialog_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "ui/step_panel_layout.h"

namespace kestrion {
namespace {

// Keeps a copy of each spec in the order of the calls. The tests rely on that order: they find a
// title or a cell by its position in `made`.
struct RecordingFactory : ControlFactory {
  void createControl(const ControlSpec& spec) override { made.push_back(spec); }
  void addComboString(int, const char*) override {}
  bool clientRectAvailable() override { return true; }
  std::vector<ControlSpec> made;
};

// Both comparisons are strict, so controls that only share an edge do not overlap: with x 0 and
// width 10 beside x 10, 10 < 10 is false.
bool overlaps(const ControlSpec& a, const ControlSpec& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

class TuneDialogLayout : public ::testing::Test {
 protected:
  void SetUp() override { DoCreateTuneDialog(factory); }
  RecordingFactory factory;
};

TEST_F(TuneDialogLayout, EveryControlLiesInTheDialogAndNoneCoversAnother) {
  const std::vector<ControlSpec>& made = factory.made;
  // After the dialog's fixed controls comes the grid: one row of column titles, which is the + 1,
  // and then kTuneRows rows of cells.
  ASSERT_EQ(made.size(), kTuneDialogControlCount + kTuneColumnCount * (kTuneRows + 1));
  for (std::size_t i = 0; i < made.size(); ++i) {
    const ControlSpec& c = made[i];
    SCOPED_TRACE(c.number);
    EXPECT_EQ(c.number, static_cast<int>(i + 1)) << "numbered in creation order";
    EXPECT_GE(c.x, 0);
    EXPECT_GE(c.y, 0);
    EXPECT_LE(c.x + c.width, kTuneDialogWidth);
    EXPECT_LE(c.y + c.height, kTuneDialogHeight);
    // A group box may lie over other controls, so it is left out on both sides of the comparison,
    // but its bounds have been checked by now.
    if (c.style == StyleSet::GroupBox) continue;
    // Starting at i + 1 compares each pair once, which is enough because overlaps() is symmetric.
    for (std::size_t j = i + 1; j < made.size(); ++j) {
      if (made[j].style != StyleSet::GroupBox) {
        EXPECT_FALSE(overlaps(c, made[j])) << "and " << made[j].number;
      }
    }
  }
}

TEST_F(TuneDialogLayout, IdentifiersAreUniqueAndApartFromTheWindowsOwn) {
  std::set<int> ids, panel;
  for (const ControlSpec& p : kPanelControls) panel.insert(p.id);
  for (const ControlSpec& c : factory.made) {
    // Identifier 0 may occur more than once, so it takes no part in the uniqueness check.
    if (c.id == 0) continue;
    // Both ends of 200 to 305 are excluded: 199 and 306 would pass.
    EXPECT_TRUE(c.id < 200 || c.id > 305) << c.id;
    EXPECT_EQ(panel.count(c.id), 0u) << c.id;
    EXPECT_TRUE(ids.insert(c.id).second) << c.id << " twice";
  }
  for (unsigned r = 0; r < kTuneRows; ++r)
    for (unsigned col = 0; col < kTuneColumnCount; ++col)
      EXPECT_EQ(ids.count(tuneCellId(r, col)), 1u) << r << ", " << col;
}

TEST_F(TuneDialogLayout, ACellLiesUnderItsColumnsTitleAndBelowTheRowBefore) {
  const std::vector<ControlSpec>& made = factory.made;
  const ControlSpec* titles = &made[kTuneDialogControlCount];
  for (unsigned col = 0; col < kTuneColumnCount; ++col) {
    EXPECT_STREQ(titles[col].caption, kTuneColumns[col]);
    const ControlSpec* above = &titles[col];
    for (unsigned r = 0; r < kTuneRows; ++r) {
      // r + 1 steps over the title row: the cell at row 2, column 3 lies 3 * kTuneColumnCount + 3
      // places after the first title.
      const ControlSpec& cell = made[kTuneDialogControlCount + kTuneColumnCount * (r + 1) + col];
      // Proves that the position and the identifier name the same cell before its geometry is
      // compared.
      ASSERT_EQ(cell.id, tuneCellId(r, col));
      EXPECT_EQ(cell.x, titles[col].x);
      EXPECT_EQ(cell.width, titles[col].width);
      EXPECT_GE(cell.y, above->y + above->height);
      above = &cell;
    }
  }
}

}  // namespace
}  // namespace kestrion
