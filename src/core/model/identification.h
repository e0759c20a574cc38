// Identification of the plant from one step measurement: the LagModel
// (lag_model.h) whose simulation, driven by the measured actuator U from
// rest at the first sample's output, comes closest to the measured Y in
// least squares.
//
// Method: for each whole-sample dead time d = 0, 1, ... (up to a third of
// the run, at most 64) a second-order model is fitted by Levenberg-Marquardt
// (Eigen), from a few starting lags at d = 0 and from the previous d's
// result and a middle start after that. At the best d, first order (T2 = 0)
// and second order are fitted again with L free. The second order is kept
// only when it lowers the squared error by more than 10 % over the first
// order, errors below a tenth of an ADC count a sample counting as equal,
// so that noise and rounding do not invent a second lag.
// Fit: NRMSE % = 100 · RMS(Y − model) / (max Y − min Y), over the received
// samples.
//
// Samples are the received ones in ascending sample number; a gap (missing
// ids) holds the actuator value of the sample before it.
//
// Contract:
// - Errors: a code and its message (identifyErrorText) when the data cannot
//   identify a model; the checks run in the order of the enum.
// - Cost: some 30 ms of one core for 255 samples (BM_IdentifyDefaultStep255).
//   Pure, any thread.
#pragma once

#include <vector>

#include "model/lag_model.h"
#include "model/step_analysis.h"

namespace kestrion {

enum class IdentifyError {
  None,
  NoPeriod,          // T unknown or not greater than 0
  TooFewSamples,     // fewer than kIdentifyMinSamples received
  NoActuatorChange,  // U spans less than 2 ADC counts
  ActuatorAtLimit,   // |U| >= 11.9 V in more than half of the samples
  NoResponse,        // Y spans less than 2 ADC counts
  NoFit,             // no model of the family fits (no finite optimum)
};

constexpr unsigned kIdentifyMinSamples = 10;

// A sentence for the user, ending in a full stop.
const char* identifyErrorText(IdentifyError error);

struct Identification {
  IdentifyError error = IdentifyError::None;
  LagModel model;             // valid when error is None; tau1 >= tau2
  double nrmsePercent = 0.0;  // likewise
};

Identification identifyPlant(const std::vector<StepSample>& samples, double period);

}  // namespace kestrion
