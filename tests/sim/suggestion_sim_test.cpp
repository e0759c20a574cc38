// The suggestion from the emulated board's default step, tried on the board:
// the prediction matches what the board then does, and the set is no worse
// than the default by ITAE.
#include <gtest/gtest.h>

#include <vector>

#include "board_link.h"
#include "model/identification.h"
#include "model/suggestion.h"

namespace kestrion::sim::test {
namespace {

StepMetrics measured(const regSettings_float& set, std::vector<StepSample>* samples = nullptr) {
  BoardLink link;
  configure(link, set);
  const std::vector<StepSample> x = inVolts(measure(link, 255));
  if (samples != nullptr) *samples = x;
  return analyseStep(x, 255, link.board.periodSeconds());
}

TEST(SuggestionOnBoard, PredictionMatchesTheBoardAndBeatsTheDefaultSet) {
  std::vector<StepSample> x;
  const StepMetrics before = measured(defaultFloat(), &x);
  const Identification id = identifyPlant(x, 1.0 / 32);
  ASSERT_EQ(id.error, IdentifyError::None);

  for (std::optional<double> tc : {std::optional<double>(), std::optional<double>(0.06)}) {
    SCOPED_TRACE(tc ? *tc : 0.0);
    const Suggestion s = suggestPsd(id.model, defaultFloat(), tc);
    ASSERT_EQ(s.error, SuggestError::None);
    const Prediction predicted = predictStep(id.model, s.asSent, 255);
    const StepMetrics after = measured(s.asSent);
    EXPECT_LE(*after.itae, *before.itae);
    EXPECT_NEAR(*predicted.metrics.itae, *after.itae, 0.02 * *after.itae);
    EXPECT_NEAR(*predicted.metrics.riseTime, *after.riseTime, 2.0 / 32);
    EXPECT_NEAR(*predicted.metrics.overshootPercent, *after.overshootPercent, 0.5);
  }
}

}  // namespace
}  // namespace kestrion::sim::test
