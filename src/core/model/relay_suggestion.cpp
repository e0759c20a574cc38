/*
 * Computes K, Ti and Td in closed form from one point, then passes them through psdSet for the
 * board's form and asSent for the limited one. A refused point returns before any of these are
 * filled.
 */
#include "model/relay_suggestion.h"

#include <cmath>

#include "model/suggestion.h"

namespace kestrion {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTargetRadius = 0.66;
constexpr double kTargetAngleDeg = 25;  // past -180 deg, towards the origin
constexpr double kMostTurnDeg = 75;

}  // namespace

const char* relaySuggestErrorText(RelaySuggestError error) {
  switch (error) {
    case RelaySuggestError::None:
      return "A set was suggested.";
    case RelaySuggestError::NoGain:
      return "The measured gain is not above 0.";
    case RelaySuggestError::PhaseOutOfReach:
      return "The measured phase lies too far from -180 degrees for the rule.";
  }
  return "Unknown suggestion error.";
}

RelaySuggestion suggestFromPoint(const FrequencyPoint& point, const regSettings_float& current) {
  RelaySuggestion s;
  // Negated comparisons refuse NaN too; both values are divisors below.
  if (!(point.gain > 0) || !(point.frequency > 0)) {
    s.error = RelaySuggestError::NoGain;
    return s;
  }
  const double phip = point.phase + 180;  // degrees past -180 towards the origin
  const double turn = kTargetAngleDeg - phip;
  if (std::fabs(turn) > kMostTurnDeg) {
    s.error = RelaySuggestError::PhaseOutOfReach;
    return s;
  }
  const double t = std::tan(turn * kPi / 180);
  s.k = kTargetRadius * std::cos(turn * kPi / 180) / point.gain;
  // The positive root of the quadratic, so Td stays above 0 even for a negative t. At -180 degrees
  // the turn is 25, t = 0.466, w Td = 0.785 and K = 0.598 / gain.
  s.td = (t + std::sqrt(t * t + 1)) / 2 / point.frequency;
  s.ti = 4 * s.td;
  s.rule = psdSet(current, s.k, s.ti, s.td);
  s.asSent = asSent(s.rule, &s.limited);
  return s;
}

}  // namespace kestrion
