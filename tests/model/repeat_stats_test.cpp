// The spread of figures over repeated runs: the statistics worked by hand,
// the 5 % flag on the range, and figures unknown in a run.
#include "model/repeat_stats.h"

#include <gtest/gtest.h>

namespace kestrion {
namespace {

StepMetrics run(double rise, double itae, std::optional<double> overshoot) {
  StepMetrics m;
  m.riseTime = rise;
  m.itae = itae;
  m.overshootPercent = overshoot;
  return m;
}

const FigureSpread& figure(const std::vector<FigureSpread>& s, const std::string& name) {
  for (const FigureSpread& f : s)
    if (name == f.name) return f;
  throw std::out_of_range(name);
}

TEST(RepeatSpread, MeanDeviationRangeAndTheFivePercentFlag) {
  // Rise 1.0, 1.02, 1.04: mean 1.02, std 0.02, range 0.04 (3.9 %): not
  // flagged. ITAE 2, 2, 2.2: mean 2.0667, range 0.2 (9.7 %): flagged.
  const std::vector<FigureSpread> s =
      repeatSpread({run(1.0, 2, 3), run(1.02, 2, std::nullopt), run(1.04, 2.2, 3)});
  const FigureSpread& rise = figure(s, "riseTime");
  EXPECT_NEAR(*rise.mean, 1.02, 1e-12);
  EXPECT_NEAR(*rise.std, 0.02, 1e-12);
  EXPECT_DOUBLE_EQ(*rise.min, 1.0);
  EXPECT_DOUBLE_EQ(*rise.max, 1.04);
  EXPECT_FALSE(rise.flagged);
  const FigureSpread& itae = figure(s, "itae");
  EXPECT_NEAR(*itae.mean, 6.2 / 3, 1e-12);
  EXPECT_TRUE(itae.flagged);
  // Unknown in one run: no statistics, no flag.
  const FigureSpread& overshoot = figure(s, "overshootPercent");
  EXPECT_FALSE(overshoot.mean);
  EXPECT_FALSE(overshoot.flagged);
}

TEST(RepeatSpread, OneRunHasNoDeviation) {
  const std::vector<FigureSpread> s = repeatSpread({run(1.0, 2, 3)});
  EXPECT_DOUBLE_EQ(*figure(s, "riseTime").std, 0);
  EXPECT_FALSE(figure(s, "riseTime").flagged);
}

}  // namespace
}  // namespace kestrion
