// The figures' table: every figure found where the enum says, one JSON key
// each, and the texts every front end makes from it.
#include "model/figures.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kestrion {
namespace {

TEST(Figures, TheTableHoldsEachFigureAtItsPlaceUnderItsOwnKey) {
  std::set<std::string> keys;
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    // The table is indexed by the enum's value, so an entry out of place would give one figure
    // another's name, unit and decimals.
    EXPECT_EQ(static_cast<std::size_t>(kFigures[i].figure), i) << kFigures[i].name;
    EXPECT_TRUE(keys.insert(kFigures[i].jsonKey).second) << "twice: " << kFigures[i].jsonKey;
  }
  // Ties the table's size to Duration as the last enumerator; a figure added after it must be
  // reflected here.
  EXPECT_EQ(static_cast<std::size_t>(Figure::Duration) + 1, kFigureCount);
}

TEST(Figures, TextsTakeTheTablesDecimalsAndUnitsInBothTimeBases) {
  // The settling time is left unset on purpose: it must come out as the unknown text.
  StepMetrics m;
  m.timesInSamples = false;
  m.riseTime = 0.754;
  // 1.25 is exact in binary, so the expected 1.3 requires halves to round up; rounding half to
  // even would give 1.2.
  m.overshootPercent = 1.25;
  m.iae = 1.2344;
  m.itae = 0.5;
  m.steadyStateError = -0.004;
  EXPECT_EQ(figureText(m, Figure::Rise), "0.75 s");
  EXPECT_EQ(figureText(m, Figure::Overshoot), "1.3 %");
  EXPECT_EQ(figureText(m, Figure::Iae), "1.234 V\u00b7s");
  EXPECT_EQ(figureText(m, Figure::Itae), "0.500 V\u00b7s\u00b2");
  EXPECT_EQ(figureText(m, Figure::Error), "0.00 V") << "no minus on a zero";
  EXPECT_EQ(figureText(m, Figure::Settling), TXT_UNKNOWN) << "unknown: no unit";
  EXPECT_EQ(figuresLine(m, {Figure::Rise, Figure::Settling}), "rise 0.75 s, settling \u2014");

  // Changes the unit but converts nothing: the IAE stays 1.234 and is now read in volt-samples.
  m.timesInSamples = true;
  m.riseTime = 25.24;
  EXPECT_EQ(figureText(m, Figure::Rise), "25.2 samples");
  // The last argument drops a unit of time; the percent sign of the overshoot below stays.
  EXPECT_EQ(figureText(m, Figure::Rise, false), "25.2") << "beside the hint";
  EXPECT_EQ(figureText(m, Figure::Iae), "1.234 V\u00b7samples");
  EXPECT_EQ(figureText(m, Figure::Overshoot, false), "1.3 %") << "no time in it";
  EXPECT_EQ(figureHead(Figure::Rise, true, true), "rise smp");
  EXPECT_EQ(figureHead(Figure::Iae, false, true), "IAE V\u00b7s");
  EXPECT_EQ(figureTitle(Figure::Overshoot), "Overshoot");
  EXPECT_EQ(figureTitle(Figure::Iae), "IAE");
}

}  // namespace
}  // namespace kestrion
