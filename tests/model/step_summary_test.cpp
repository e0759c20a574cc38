// A step's metrics as a legend line.
#include "model/step_summary.h"

#include <gtest/gtest.h>

namespace kestrion {
namespace {

TEST(StepSummary, TwoDecimalsUnitsAndUnknowns) {
  StepMetrics m;
  m.timesInSamples = false;
  m.riseTime = 0.749;
  m.overshootPercent = 1.3;
  m.settlingTime = 1.2051;
  m.iae = 0.004;
  EXPECT_EQ(stepSummary(m), "rise 0.75 s, overshoot 1.30 %, settling 1.21 s, IAE 0.00 V s");

  StepMetrics unknown;  // an undefined step, times in samples
  unknown.iae = -2.5;
  EXPECT_EQ(stepSummary(unknown),
            "rise unknown, overshoot unknown, settling unknown, IAE -2.50 V samples");
}

}  // namespace
}  // namespace kestrion
