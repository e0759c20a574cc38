// The plant model fitted to several runs at once: closed-loop runs carry
// the actuator U with the output Y, so each is identification data. The
// LagModel (lag_model.h) whose simulation, each run driven by its own U from
// rest at its first output, comes closest to every Y in least squares,
// started from a model identified before (identification.h) and searched
// by NLopt's BOBYQA over K, the lags and the dead time.
//
// Runs are whole measurements: samples numbered 0..n-1 with none missing
// (a run with a gap or fewer than two samples is left out).
//
// Contract: no errors; a fit no better than the start returns the start.
// Pure, any thread.
#pragma once

#include <vector>

#include "model/lag_model.h"
#include "model/step_analysis.h"

namespace kestrion {

// The sum of squared differences between the model's simulation and the
// runs' outputs.
double runsSquaredError(const LagModel& model, const std::vector<std::vector<StepSample>>& runs,
                        double period);

LagModel refitPlant(const LagModel& start, const std::vector<std::vector<StepSample>>& runs,
                    double period);

}  // namespace kestrion
