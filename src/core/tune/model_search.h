// The search for the best set a plant model allows within the limits: the
// predicted ITAE (or IAE) of a setpoint step, subject to predicted overshoot
// <= P and Ms <= M, over the type (PSD or BPSD), K, Ti, Td, Beta, Awindup
// and N of the board's law (derivative filter "back differences").
//
// Prediction: predictStep (suggestion.h) over kSearchHorizon samples, the
// actuator limit included; Ms and stability from loopRobustness
// (loop_response.h). Per type: NLopt's DIRECT-L over the bounds with the
// limits as a penalty, then COBYLA from its best with the limits as
// constraints, then a polish on the board's own grid (each field in steps
// of 1/64), since the board rounds what it is sent: the set returned is one
// the board takes as it is, and meets the limits on the model as sent.
//
// Bounds, from the model's time scale S = T1 + T2 + L (at least T):
// K·Kplant in [0.05, 50], Ti in [0.05 S, 10 S], Td in [0, S], N in [2, 40],
// Beta in [0.3, 2], Awindup in [0, 1], each within the board's fields.
//
// Contract:
// - Errors: `found` false when no set meets the limits (or the model has no
//   positive gain and lag to search against).
// - Cost: a few thousand predictions, well under a second of one core
//   (BM_SearchOnModel). Pure, any thread.
#pragma once

#include "model/lag_model.h"
#include "model/loop_response.h"
#include "model/settings.h"
#include "model/step_analysis.h"

namespace kestrion {

constexpr unsigned kSearchHorizon = 256;

enum class TuneObjective { Itae, Iae };

struct SearchLimits {
  double maxOvershootPercent = 5;  // P
  double maxMs = 1.6;              // M
  TuneObjective objective = TuneObjective::Itae;
};

struct Candidate {
  bool found = false;
  regSettings_float set = {};  // as the board takes it
  StepMetrics predicted;       // over kSearchHorizon samples
  Robustness robustness;
  unsigned predictions = 0;  // sets predicted during the search
};

// The predicted figures of `set` on `model` and whether they meet `limits`.
struct Assessment {
  bool stable = false;
  bool withinLimits = false;
  double objective = 0;  // ITAE or IAE; infinite when unknown
  StepMetrics predicted;
  Robustness robustness;
};
Assessment assessSet(const LagModel& model, const regSettings_float& set,
                     const SearchLimits& limits, unsigned samples = kSearchHorizon);

// `current`: the set in force; W, Tvz and the hysteresis are kept from it.
Candidate searchOnModel(const LagModel& model, const regSettings_float& current,
                        const SearchLimits& limits);

}  // namespace kestrion
