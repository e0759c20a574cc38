// The modified Ziegler-Nichols rule on measured points, against the
// ultimate-point rule it generalises and the geometry it is built on.
#include "model/relay_suggestion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace kestrion {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Relay settings that every test starts from. W 5, Tvz 0.03125 s and hysteresis 0.1 must come
// through into the suggested set, while K and Ti are placeholders of 1 for the rule to replace.
regSettings_float onOffSet() {
  regSettings_float s = {};
  s.iRegul = REGUL_ONOFF;
  s.iW = 5;
  s.iTvz = 0.03125f;
  s.iHyst = 0.1f;
  s.iK = 1;
  s.iTi = 1;
  return s;
}

TEST(RelaySuggestion, AtMinus180ItIsZieglerNichols) {
  // Ku 10, Pu 0.4 s: ZN gives K 6, Ti 0.2, Td 0.05 (the rule's target
  // -0.6 - 0.28j is ZN's, to three figures).
  const double pu = 0.4;
  // Gain 0.1 at -180 degrees is Ku = 1 / 0.1 = 10, and w = 2 pi / 0.4 = 15.7 rad/s.
  const RelaySuggestion s = suggestFromPoint({2 * kPi / pu, 0.1, -180}, onOffSet());
  ASSERT_EQ(s.error, RelaySuggestError::None);
  // The tolerance covers the rounded target: 0.66 * cos(25 deg) / 0.1 = 5.98, not exactly 6. Ti
  // and Td come out about 0.07 % under pu / 2 and pu / 8.
  EXPECT_NEAR(s.k, 6, 0.005 * 6);
  EXPECT_NEAR(s.ti, pu / 2, 0.001 * pu / 2);
  EXPECT_NEAR(s.td, pu / 8, 0.001 * pu / 8);
}

TEST(RelaySuggestion, MovesAnyPointToTheTarget) {
  // To reach -155 degrees the controller must turn these points by -55, -1.4, +25 and +60 degrees,
  // so both lag and lead are covered.
  for (const double phase : {-100.0, -153.6, -180.0, -215.0}) {
    SCOPED_TRACE(phase);
    const double w = 15.7, gain = 0.0689;
    const RelaySuggestion s = suggestFromPoint({w, gain, phase}, onOffSet());
    ASSERT_EQ(s.error, RelaySuggestError::None);
    EXPECT_DOUBLE_EQ(s.ti, 4 * s.td);
    // C(jw) of the ideal PID, K (1 + j (w Td - 1 / (w Ti))); times the plant's point it gives the
    // loop's point.
    const std::complex<double> c = s.k * std::complex<double>(1, w * s.td - 1 / (w * s.ti));
    const std::complex<double> l = c * std::polar(gain, phase * kPi / 180);
    EXPECT_NEAR(std::abs(l), 0.66, 1e-9);
    EXPECT_NEAR(std::arg(l) * 180 / kPi, -155, 1e-9);
  }
}

TEST(RelaySuggestion, TheSetKeepsWTvzAndHysteresis) {
  const RelaySuggestion s = suggestFromPoint({15.7, 0.0689, -153.6}, onOffSet());
  ASSERT_EQ(s.error, RelaySuggestError::None);
  EXPECT_EQ(s.asSent.iRegul, REGUL_PSD);
  EXPECT_FLOAT_EQ(s.asSent.iW, 5);
  EXPECT_FLOAT_EQ(s.asSent.iTvz, 0.03125f);
  // One fixed-point step is allowed, since 0.1 may be held as 26 / 256 = 0.1016. K has steps of
  // 1/64.
  EXPECT_NEAR(s.asSent.iHyst, 0.1, 1.0 / 256);
  EXPECT_NEAR(s.asSent.iK, s.k, 1.0 / 64);
}

TEST(RelaySuggestion, RefusesWhatTheRuleCannotMove) {
  // With a gain of 0 no finite K brings the point to 0.66.
  EXPECT_EQ(suggestFromPoint({15.7, 0, -150}, onOffSet()).error, RelaySuggestError::NoGain);
  // A PID turns a point by less than 90 degrees either way. From -60 the target is 95 degrees of
  // lag away, and from -260 it is 105 degrees of lead away.
  EXPECT_EQ(suggestFromPoint({15.7, 0.1, -60}, onOffSet()).error,
            RelaySuggestError::PhaseOutOfReach);
  EXPECT_EQ(suggestFromPoint({15.7, 0.1, -260}, onOffSet()).error,
            RelaySuggestError::PhaseOutOfReach);
}

}  // namespace
}  // namespace kestrion
