// Round grid steps and their labels.
#include "plot/nice_ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kestrion {
namespace {

// The raw step is span / divisions: 7 / 10 = 0.7 is nearer to 0.5 than to 1, and 800 / 10 = 80
// goes up to 100. A zero, negative or non-finite span, or zero divisions, gives 0, meaning no
// step.
TEST(NiceStep, NearestOneTwoOrFiveTimesAPowerOfTen) {
  struct Case {
    double span;
    int divisions;
    double step;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (Case c :
       {Case{24.19, 12, 2}, Case{10.48, 10, 1}, Case{1, 10, 0.1}, Case{7, 10, 0.5},
        Case{3, 10, 0.2}, Case{254, 10, 20}, Case{800, 10, 100}, Case{0.004, 10, 0.0005},
        Case{0, 10, 0}, Case{-5, 10, 0}, Case{5, 0, 0}, Case{nan, 10, 0}, Case{inf, 10, 0}})
    EXPECT_DOUBLE_EQ(niceStep(c.span, c.divisions), c.step) << c.span << " / " << c.divisions;
}

TEST(NiceTicks, MultiplesOfTheStepInsideTheRange) {
  // The window's ±12.09 V.
  const Ticks volts = niceTicks(-12.095, 12.095, 12);
  // 24.19 / 12 is about 2.02, so the step is 2. Both ends of -12 .. 12 count, hence 13 ticks for
  // 12 divisions.
  EXPECT_EQ(volts.count, 13);
  EXPECT_DOUBLE_EQ(volts.first, -12);
  EXPECT_DOUBLE_EQ(volts.at(12), 12);

  // An end that is a multiple up to rounding still counts.
  const Ticks seconds = niceTicks(0.3 - 0.2 - 0.1, 0.7 + 0.1 + 0.2, 10);
  EXPECT_EQ(seconds.count, 11);
  EXPECT_NEAR(seconds.at(10), 1.0, 1e-12);

  // 13.7 / 7 is about 1.96, so the step is 2; the first multiple not below 3.5 is 4.
  const Ticks offset = niceTicks(3.5, 17.2, 7);
  EXPECT_DOUBLE_EQ(offset.first, 4);
  EXPECT_DOUBLE_EQ(offset.step, 2);
  EXPECT_EQ(offset.count, 7);  // 4 .. 16
}

TEST(NiceTicks, NoTicksForEmptyReversedOrEndlessRanges) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(niceTicks(1, 1, 10).count, 0);
  EXPECT_EQ(niceTicks(5, 1, 10).count, 0);
  EXPECT_EQ(niceTicks(0, inf, 10).count, 0);
  // Both ends are finite, but their difference of 2e308 overflows a double to infinity.
  EXPECT_EQ(niceTicks(-1e308, 1e308, 10).count, 0);
  // A huge division count is capped rather than giving thousands of lines.
  EXPECT_LE(niceTicks(0, 1, 1000000).count, kMaxTicks);
}

// The step sets the decimals, so 0.05 gives two. Rounding noise around zero must print as a plain
// 0, without a minus sign.
TEST(FormatTick, DecimalsTheStepNeedsAndAPoint) {
  struct Case {
    double value, step;
    const char* unit;
    const char* text;
  };
  for (Case c : {Case{1.25, 0.05, " s", "1.25 s"}, Case{-4, 2, " V", "-4 V"},
                 Case{2.5, 0.5, "", "2.5"}, Case{0.30000000000000004, 0.1, "", "0.3"},
                 Case{1e-17, 0.1, "", "0"}, Case{-1e-9, 0.5, " V", "0 V"},
                 Case{200, 20, " samples", "200 samples"}, Case{0.0015, 0.0005, "", "0.0015"}}) {
    char buf[32];
    formatTick(buf, sizeof buf, c.value, c.step, c.unit);
    EXPECT_STREQ(buf, c.text) << c.value << " step " << c.step;
  }
  // Room for three characters and the terminator: the text is cut, unit and all, but still ends
  // properly.
  char small[4];
  formatTick(small, sizeof small, 1234, 1, " V");
  EXPECT_STREQ(small, "123");
}

}  // namespace
}  // namespace kestrion
