// Identification of the plant from one step measurement: the LagModel
// (lag_model.h) whose simulation, driven by the measured actuator U from
// the run's initial rest, comes closest to the measured Y in least squares.
//
// Initial rest: the output at y0 = Y(first) with the actuator at u0 = 0 V,
// the output a regulator gives from its reset as the board starts a
// measurement. The model works on deviations from it, Y − y0 against
// U − u0, so that an offset of the sensor does not bias the gain.
// A run whose actuator sat at one limit throughout (a regulator saturated
// from the start) is an open-loop step from that rest; an actuator at any
// other constant level shows nothing the run could place.
//
// Method: for each whole-sample dead time d = 0, 1, ... (up to a third of
// the run, at most 64) a second-order model is fitted by Levenberg-Marquardt
// (Eigen), from a few starting lags at d = 0 and from the previous d's
// result and a middle start after that. At the best d, first order (T2 = 0)
// and second order are fitted again with L free. The second order is kept
// only when it lowers the squared error by more than 10 % over the first
// order, errors below a tenth of an ADC count a sample counting as equal,
// so that noise and rounding do not invent a second lag.
// Fit error: NRMSE % = 100 · RMS(Y − model) / (max Y − min Y), over the
// received samples.
//
// Warnings, which travel with the model:
// - MovingAtStart: the output's least-squares slope over the first samples
//   (a tenth of the run, 3 to 8 of them) departs from the model's over the
//   same samples by more than the noise explains (3 σ of the second
//   differences, at least 2 ADC counts, over that stretch): the plant was
//   not at rest when the run began, and the model has absorbed it.
// - PoorFit: the fit error exceeds 2 %.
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

#include <string>
#include <vector>

#include "model/lag_model.h"
#include "model/step_analysis.h"

namespace kestrion {

enum class IdentifyError {
  None,
  NoPeriod,          // T unknown or not greater than 0
  TooFewSamples,     // fewer than kIdentifyMinSamples received
  NoActuatorChange,  // U spans less than 2 ADC counts, off its limits
  ActuatorAtLimit,   // |U| >= 11.9 V in more than half of the samples, not all at one
  NoResponse,        // Y spans less than 2 ADC counts
  NoFit,             // no model of the family fits (no finite optimum)
};

constexpr unsigned kIdentifyMinSamples = 10;

// A sentence for the user, ending in a full stop.
const char* identifyErrorText(IdentifyError error);

constexpr double kPoorFitPercent = 2.0;

struct IdentifyWarning {
  enum class Kind { MovingAtStart, PoorFit } kind;
  double value;  // the slope's excess in V/s; the fit error in %
};

// "The output was moving at the start (0.8 V/s): wait for rest and measure
// again.", "The model fits poorly (7.5 %): the suggestion may be off."
std::string identifyWarningText(const IdentifyWarning& warning);

struct Identification {
  IdentifyError error = IdentifyError::None;
  LagModel model;                // valid when error is None; tau1 >= tau2
  double fitErrorPercent = 0.0;  // likewise
  std::vector<IdentifyWarning> warnings;
};

Identification identifyPlant(const std::vector<StepSample>& samples, double period);

}  // namespace kestrion
