// Identification of the emulated board's plant, G(s) = 1/((0.5 s + 1)(0.1 s + 1))
// behind an actuator limited to ±12 V, from its own step responses.
#include <gtest/gtest.h>

#include <vector>

#include "board_link.h"
#include "model/identification.h"

namespace kestrion::sim::test {
namespace {

std::vector<StepSample> stepOf(const regSettings_float& s, double* period) {
  BoardLink link;
  configure(link, s);
  *period = link.board.periodSeconds();
  return inVolts(measure(link, 255));
}

void expectBoardPlant(const Identification& id, double tolerance, double period) {
  ASSERT_EQ(id.error, IdentifyError::None) << identifyErrorText(id.error);
  EXPECT_NEAR(id.model.gain, 1.0, tolerance);
  EXPECT_NEAR(id.model.tau1, 0.5, tolerance * 0.5);
  EXPECT_NEAR(id.model.tau2, 0.1, tolerance * 0.1);
  EXPECT_LT(id.model.deadTime, period);
}

TEST(IdentificationOnBoard, DefaultSetWithin5Percent) {
  double period = 0;
  const std::vector<StepSample> x = stepOf(defaultFloat(), &period);
  const Identification id = identifyPlant(x, period);
  expectBoardPlant(id, 0.05, period);
  EXPECT_LT(id.fitErrorPercent, 1.0);
}

TEST(IdentificationOnBoard, ActuatorSaturatedPartOfTheTimeWithin10Percent) {
  // An 11 V step with a PI that winds up (no anti-windup): the actuator
  // sits at +12 V for almost half of the run, then comes off the limit.
  regSettings_float s = defaultFloat();
  s.iW = 11;
  s.iK = 1;
  s.iTi = 0.3f;
  s.iTd = 0;
  s.iAwindup = 0;
  double period = 0;
  const std::vector<StepSample> x = stepOf(s, &period);
  const StepMetrics m = analyseStep(x, 255, period);
  ASSERT_GT(*m.atLimitPercent, 30.0);
  ASSERT_LT(*m.atLimitPercent, 50.0);
  expectBoardPlant(identifyPlant(x, period), 0.10, period);
}

}  // namespace
}  // namespace kestrion::sim::test
