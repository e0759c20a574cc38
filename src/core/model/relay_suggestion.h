// A PSD set from one measured point of the plant's frequency response, by
// Astrom and Hagglund's modified Ziegler-Nichols rule: the controller moves
// the point G(jw) = rp e^(j(pi + phip)) to the point the Ziegler-Nichols
// rule gives the ultimate point, L(jw) = rs e^(j(pi + phis)) with
// rs = 0.66, phis = 25 deg (-0.6 - 0.28j), keeping Ti = 4 Td. With the
// standard form C(jw) = K (1 + j (w Td - 1 / (w Ti))):
//   K = rs cos(phis - phip) / rp,
//   w Td - 1 / (4 w Td) = tan(phis - phip),  so
//   w Td = (t + sqrt(t^2 + 1)) / 2,  t = tan(phis - phip),  Ti = 4 Td.
// For a point at -180 deg this is Ziegler-Nichols' own ultimate-point rule
// (K 0.6 Ku, Ti Pu / 2, Td Pu / 8); a relay with hysteresis measures a point
// short of -180 deg, which the rule takes as it is.
// The set is of the SIMC suggestion's form (psdSet in suggestion.h), limited
// and quantised as Set regulator sends it.
//
// Contract:
// - Errors: a code (relaySuggestErrorText says why) for a point the rule
//   cannot move: a gain not above 0, or a phase more than 75 degrees from
//   the target's (-155 deg), where the rule's K turns small or negative.
// - Pure functions, any thread.
#pragma once

#include "model/relay_analysis.h"
#include "model/settings.h"

namespace kestrion {

enum class RelaySuggestError { None, NoGain, PhaseOutOfReach };

const char* relaySuggestErrorText(RelaySuggestError error);

struct RelaySuggestion {
  RelaySuggestError error = RelaySuggestError::None;
  double k = 0, ti = 0, td = 0;   // the rule's standard form, Ti and Td in s
  regSettings_float rule = {};    // the board's form before limiting
  regSettings_float asSent = {};  // limited and quantised
  bool limited = false;
};

// The rule's name, for reports.
constexpr const char* kRelayRuleName = "Astrom-Hagglund modified Ziegler-Nichols";

// `current`: the set W, Tvz and the hysteresis come from.
RelaySuggestion suggestFromPoint(const FrequencyPoint& point, const regSettings_float& current);

}  // namespace kestrion
