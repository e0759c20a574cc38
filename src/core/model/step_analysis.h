// Step-response analysis: the figures a tuner reads off one measurement.
//
// Input: the received samples of one measurement in sample-number order, each
// {number, W, Y, U} in volts (Y the ADC reading, U the DAC reading), the count
// of samples requested, and the sampling period T in seconds when known.
// t(k) = number(k) × T. Without T every time is in samples (T taken as 1) and
// StepMetrics::timesInSamples says so.
//
// Definitions (k runs over the received samples; first and last are the
// first and last received ones):
// - Final segment: the last 10 % of the received samples, at least 5 (all
//   of a shorter record). y0 = Y(first); yf = the mean Y over the final
//   segment; step = yf − y0; s = sign(step).
// - Noise: the standard deviation of Y over the final segment about its
//   least-squares line in t, V (about the line, so that a record still
//   rising shows its trend as drift, not as noise that widens the band).
// - Undefined step: |step| < 2 ADC counts (2/kCountsPerVolt V, compared with a margin
//   of one part in a million so that a 2-count step held in float counts).
//   Then every figure below is unknown (std::nullopt, never 0); y0, yf,
//   step, the noise, the oscillation and the sample counts are still given.
// - Band: yf ± the largest of 2 % of |step|, 3 × the noise and 2 ADC
//   counts.
// - Settled: every sample of the final segment lies in the band, and the
//   least-squares slope of Y over the segment times the segment's duration
//   is less than the band's half-width; and the record is not oscillating.
// - Oscillation: as findOscillation (oscillation.h) finds it.
// - Rise time: from the first time Y reaches y0 + 0.1·step to the first time
//   it reaches y0 + 0.9·step, each crossing linearly interpolated between the
//   two samples around it ("reaches" in the step's direction).
// - Settling time: from t(first) to the moment Y comes back into the band
//   after the last sample outside it, interpolated on the segment between
//   them; 0 when no sample lies outside.
// - Overshoot %: 100 · max(0, max over k of s·(Y − yf)) / |step|.
//   Undershoot %: 100 · max(0, max over k of −s·(Y − y0)) / |step|.
// - Peak: the extreme Y in the step's direction; peak time: its first
//   occurrence, t(k) − t(first).
// - Steady-state error: W(last) − yf in volts, and 100·(W(last) − yf)/|W(last)|
//   in % of W (unknown when W(last) = 0).
// - Settling time, overshoot and the steady-state error read the final
//   value: unknown unless the record is settled.
// - IAE, ISE, ITAE of e = W − Y by the rectangle rule over the received
//   samples: Σ|e|·T, Σe²·T, Σ t(k)·|e|·T.
// - At the actuator limit: 100 · (samples with |U| ≥ 11.9 V) / received, %.
// - Duration: t(last) − t(first).
// - Samples: received of requested, and the ids in 0..requested−1 that were
//   not received.
// For a settled response from rest these are the usual step-info
// conventions. How each figure reads as text and JSON: figures.h.
//
// Contract: no errors; no samples give an undefined step with every metric
// unknown. A period that is not finite and greater than 0 counts as unknown.
// Pure functions, any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "model/board_records.h"
#include "model/oscillation.h"
#include "model/step_sample.h"

namespace kestrion {

struct StepMetrics {
  bool timesInSamples = true;  // times below in samples, not seconds
  bool stepDefined = false;

  std::optional<double> y0, yf, step;  // V; unknown only without samples
  std::optional<double> noise;         // V; likewise
  bool settled = false;
  std::optional<Oscillation> oscillation;
  std::optional<double> duration;  // s, or samples; unknown without samples

  std::optional<double> riseTime;                 // s, or samples
  std::optional<double> settlingTime;             // s, or samples
  std::optional<double> overshootPercent;         // % of |step|
  std::optional<double> undershootPercent;        // % of |step|
  std::optional<double> peak;                     // V
  std::optional<double> peakTime;                 // s, or samples
  std::optional<double> steadyStateError;         // V
  std::optional<double> steadyStateErrorPercent;  // % of |W|
  std::optional<double> iae;                      // V·s (V·samples)
  std::optional<double> ise;                      // V²·s
  std::optional<double> itae;                     // V·s²
  std::optional<double> atLimitPercent;           // % of received samples

  unsigned received = 0;
  unsigned requested = 0;
  std::vector<unsigned> missingIds;  // ascending
};

// `samples` in ascending sample number; `requested` the count asked for
// (1..256); `period` T in seconds, or nullopt when unknown.
StepMetrics analyseStep(const StepSample* samples, std::size_t count, unsigned requested,
                        std::optional<double> period);
inline StepMetrics analyseStep(const std::vector<StepSample>& samples, unsigned requested,
                               std::optional<double> period) {
  return analyseStep(samples.data(), samples.size(), requested, period);
}

// The measurement store's records (as MeasurementStore holds them) as input
// for analyseStep: number = iTime, w = iW, y = iAdcVal, u = iDacVal.
std::vector<StepSample> stepSamplesOf(const floatMeasData* records, unsigned count);

}  // namespace kestrion
