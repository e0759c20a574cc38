// A PSD or BPSD set for an identified plant (lag_model.h) by the SIMC
// rules, in the board's parameter form, limited and quantised as Set
// regulator sends it; and the closed-loop step that set is predicted to give.
//
// SIMC (Skogestad) for K e^(-Ls)/((T1 s + 1)(T2 s + 1)):
//   second lag worth a derivative (T2 > L): series PID
//     Kc = T1 / (K (tc + θ)),  tI = min(T1, 4 (tc + θ)),  tD = T2
//   otherwise the half rule first (T1 += T2/2, L += T2/2, T2 = 0), then PI
//     Kc = T1 / (K (tc + θ)),  tI = min(T1, 4 (tc + θ)),  tD = 0
// θ is the effective delay: L (after the half rule) + T/2, the delay the
// sampling and the hold add (T the board's period for the set in force).
// The closed-loop time constant tc defaults to θ, the rules' tight control;
// a plant without a delay of its own (L = 0 after the half rule) gets
// max(T1/4, θ), so that a lag alone is not tuned to an arbitrarily fast
// loop. A chosen tc overrides.
// The rules give the series form Kc (1 + 1/(tI s)) (1 + tD s). The board's
// PSD (regulator.h) is the standard form K (1 + 1/(Ti s) + Td s), so
//   K = Kc (1 + tD/tI),  Ti = tI + tD,  Td = tI tD / (tI + tD).
// The type: the same gains run as PSD (derivative on the error) and as BPSD
// (derivative on the output, no kick when W steps) on the model; BPSD is
// suggested when its predicted ITAE is lower, PSD otherwise.
// The rest of the set: Beta 1 (the rules assume no setpoint weighting),
// derivative filter "back differences" with N = 10 (the backward-difference
// form of Td s / (1 + Td s / N)), anti-windup T / sqrt(Ti Td) (T / Ti without
// a derivative), the back-calculation gain of a tracking time sqrt(Ti Td);
// W, Tvz and the hysteresis stay as in the current set.
//
// Contract:
// - Errors: a code (suggestErrorText says why) for a model the board's PSD
//   cannot serve (gain not above 0: its K is never negative; T1 not above 0)
//   or a tc not above 0.
// - Pure functions, any thread.
#pragma once

#include <optional>
#include <vector>

#include "model/lag_model.h"
#include "model/settings.h"
#include "model/step_analysis.h"

namespace kestrion {

enum class SuggestError { None, GainNotPositive, NoLag, BadClosedLoopTime };

const char* suggestErrorText(SuggestError error);

struct Prediction {
  std::vector<StepSample> samples;  // numbered 0..count−1, as a measurement
  StepMetrics metrics;
};

struct Suggestion {
  SuggestError error = SuggestError::None;
  double effectiveDelay = 0;  // θ, s, with the sampling's T/2
  double closedLoopTime = 0;  // tc used, s
  // The rule's series form.
  double seriesGain = 0, seriesTi = 0, seriesTd = 0;
  // The board's form before limiting and quantising.
  regSettings_float rule = {};
  // As Set regulator sends it (limited and quantised, read back).
  regSettings_float asSent = {};
  // Some value lay outside the board's range and was cut to it.
  bool limited = false;
  // The sent gains' predicted step as PSD and as BPSD; asSent's type is the
  // one with the lower ITAE.
  Prediction asPsd, asBpsd;
  const Prediction& predicted() const { return asSent.iRegul == REGUL_BPSD ? asBpsd : asPsd; }
};

// `current`: the set in force (W, Tvz and the hysteresis are taken from it);
// `closedLoopTime`: tc in seconds, nullopt for the default; `count`: the
// samples of the predicted steps.
Suggestion suggestPsd(const LagModel& model, const regSettings_float& current,
                      std::optional<double> closedLoopTime = std::nullopt, unsigned count = 255);

// The set of the rules' form with gain k, Ti and Td (standard form, in s):
// the rest as described above (type PSD), W, Tvz and the hysteresis from
// `current`.
// K and Ti are at least 1/64, one step of their fields: a 0 on the board
// would switch the regulator or its integral off.
regSettings_float psdSet(const regSettings_float& current, double k, double ti, double td);
// `set` as Set regulator sends it: limited and quantised to the board's
// fields and read back. `limited`, when given, tells whether K, Ti, Td or
// the anti-windup had to be cut to the board's range.
regSettings_float asSent(const regSettings_float& set, bool* limited = nullptr);

// The step response of `count` samples that `set` gives on `model`, run as
// the board runs a measurement: from rest at 0 V, each period the output is
// read, the regulator law (regulator.h) computes the actuator, and the plant
// holds it for the period the board runs at for the set. The converters'
// rounding to ADC/DAC counts is left out.
Prediction predictStep(const LagModel& model, const regSettings_float& set, unsigned count);

}  // namespace kestrion
