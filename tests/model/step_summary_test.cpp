// A step's metrics as a legend line.
#include "model/step_summary.h"

#include <gtest/gtest.h>

namespace kestrion {
namespace {

TEST(StepSummary, TheFiguresTablesDecimalsUnitsAndUnknowns) {
  StepMetrics m;
  m.timesInSamples = false;
  m.riseTime = 0.749;
  m.overshootPercent = 1.3;
  m.settlingTime = 1.2051;
  m.iae = 0.004;
  EXPECT_EQ(stepSummary(m), "rise 0.75 s, overshoot 1.3 %, settling 1.21 s, IAE 0.004 V\u00b7s");

  StepMetrics unknown;  // an undefined step, times in samples
  unknown.iae = -2.5;
  EXPECT_EQ(stepSummary(unknown),
            "rise \u2014, overshoot \u2014, settling \u2014, IAE -2.500 V\u00b7samples");
}

}  // namespace
}  // namespace kestrion
