// The tuner on the in-process emulated board, from its default set.
#include "tune/tuner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "sim/board_link.h"

namespace kestrion {
namespace {

using sim::test::BoardLink;

// Each measurement on a fresh board, as `kestrion-cli` sets and measures.
bool measureOnBoard(const regSettings_float& set, unsigned samples, std::vector<StepSample>& out) {
  BoardLink link;
  sim::test::configure(link, set);
  out = sim::test::inVolts(sim::test::measure(link, static_cast<uint8_t>(samples)));
  return out.size() == samples;
}

TEST(Tuner, TwelveRefinementsBeatTheDefaultSetWithinTheOvershootBound) {
  TuneOptions options;
  options.maxOvershootPercent = 5;
  options.refinements = 12;
  unsigned calls = 0;
  const TuneResult r = tuneOnBoard(sim::test::defaultFloat(), options, measureOnBoard, nullptr,
                                   [&calls](unsigned number, unsigned most, const TuneTrial&) {
                                     EXPECT_EQ(number, ++calls);
                                     EXPECT_EQ(most, 14u);
                                   });
  ASSERT_EQ(r.error, TuneError::None);
  ASSERT_GE(r.trials.size(), 3u);
  EXPECT_LE(r.trials.size(), 14u);
  EXPECT_EQ(calls, r.trials.size());
  EXPECT_EQ(r.trials[0].kind, TrialKind::InForce);
  EXPECT_EQ(r.trials[1].kind, TrialKind::Suggestion);
  const auto same = [](const regSettings_float& a, const regSettings_float& b) {
    return a.iK == b.iK && a.iTi == b.iTi && a.iTd == b.iTd;
  };
  for (std::size_t i = 2; i < r.trials.size(); ++i) {
    EXPECT_EQ(r.trials[i].kind, TrialKind::Refinement);
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_FALSE(same(r.trials[i].set, r.trials[j].set)) << "measured twice: " << j << ", " << i;
  }

  const double defaultItae = *r.trials[0].metrics.itae;
  // The suggestion alone is no worse than the default set.
  EXPECT_LE(*r.trials[1].metrics.itae, defaultItae);
  ASSERT_TRUE(r.best.has_value());
  const TuneTrial& best = r.trials[*r.best];
  EXPECT_EQ(best.kind, TrialKind::Refinement);
  EXPECT_LT(*best.metrics.itae, defaultItae);
  EXPECT_LE(*best.metrics.overshootPercent, 5.0);
  for (const TuneTrial& t : r.trials)
    if (*t.metrics.overshootPercent <= 5.0) EXPECT_GE(*t.metrics.itae, *best.metrics.itae);
}

TEST(Tuner, NoRefinementsMeasuresTheSetInForceAndTheSuggestion) {
  TuneOptions options;
  options.refinements = 0;
  const TuneResult r = tuneOnBoard(sim::test::defaultFloat(), options, measureOnBoard);
  ASSERT_EQ(r.error, TuneError::None);
  ASSERT_EQ(r.trials.size(), 2u);
  EXPECT_EQ(r.trials[1].set.iK, r.suggestion.asSent.iK);
  EXPECT_NEAR(r.identification.model.tau1, 0.5, 0.025);
}

TEST(Tuner, SendsTheSetInForceAsTheFormWould) {
  // A P regulator: Ti 0 switches the integral off and must reach the board
  // as 0, not as the suggestion's smallest Ti.
  regSettings_float p = sim::test::defaultFloat();
  p.iK = 2;
  p.iTi = 0;
  p.iTd = 0;
  std::vector<regSettings_float> sent;
  const auto recording = [&sent](const regSettings_float& set, unsigned samples,
                                 std::vector<StepSample>& out) {
    sent.push_back(set);
    return measureOnBoard(set, samples, out);
  };
  TuneOptions options;
  options.refinements = 0;
  const TuneResult r = tuneOnBoard(p, options, recording);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].iTi, 0.0f);
  EXPECT_EQ(sent[0].iK, 2.0f);
  // Its step settles near 2/3 of W without touching the limit, so the plant
  // is identified from it.
  EXPECT_EQ(r.error, TuneError::None) << tuneErrorText(r);
  EXPECT_NEAR(r.identification.model.tau1, 0.5, 0.025);
}

TEST(Tuner, CancelStopsBeforeTheNextMeasurementWithWhatWasFound) {
  std::atomic<bool> cancel{false};
  TuneOptions options;
  const TuneResult r =
      tuneOnBoard(sim::test::defaultFloat(), options, measureOnBoard, &cancel,
                  [&cancel](unsigned number, unsigned, const TuneTrial&) { cancel = number == 3; });
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.trials.size(), 3u);
  ASSERT_TRUE(r.best.has_value());
}

TEST(Tuner, FailuresEndTheRunWithTheirReason) {
  const auto failing = [](const regSettings_float&, unsigned, std::vector<StepSample>&) {
    return false;
  };
  const TuneResult unreachable = tuneOnBoard(sim::test::defaultFloat(), {}, failing);
  EXPECT_EQ(unreachable.error, TuneError::MeasureFailed);
  EXPECT_FALSE(unreachable.best.has_value());

  // A board that answers with a flat trace: nothing to identify.
  const auto flat = [](const regSettings_float&, unsigned samples, std::vector<StepSample>& out) {
    out.clear();
    for (unsigned k = 0; k < samples; ++k) out.push_back({k, 5, 0, 0});
    return true;
  };
  const TuneResult r = tuneOnBoard(sim::test::defaultFloat(), {}, flat);
  EXPECT_EQ(r.error, TuneError::IdentifyFailed);
  EXPECT_EQ(r.identification.error, IdentifyError::NoActuatorChange);
  EXPECT_STREQ(tuneErrorText(r), identifyErrorText(IdentifyError::NoActuatorChange));
  EXPECT_EQ(r.trials.size(), 1u);
}

}  // namespace
}  // namespace kestrion
