// Step-response figures of the emulated board's default set, measured over
// the in-memory line.
#include <gtest/gtest.h>

#include <vector>

#include "board_link.h"

namespace kestrion::sim::test {
namespace {

TEST(StepAnalysisOnBoard, DefaultSetRisesIn075sWith13PercentOvershoot) {
  BoardLink link;
  const StepMetrics m = analyseStep(inVolts(measure(link, 255)), 255, link.board.periodSeconds());
  ASSERT_TRUE(m.stepDefined);
  EXPECT_EQ(m.received, 255u);
  EXPECT_NEAR(*m.yf, 5.0, 0.5 / 170);
  EXPECT_NEAR(*m.riseTime, 0.75, 0.03);
  EXPECT_NEAR(*m.overshootPercent, 1.3, 0.15);
  EXPECT_NEAR(*m.steadyStateError, 0, 1.5 / 170);
  EXPECT_LT(*m.settlingTime, 2.0);
  EXPECT_FALSE(m.timesInSamples);
}

}  // namespace
}  // namespace kestrion::sim::test
