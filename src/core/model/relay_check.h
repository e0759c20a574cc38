// The step model checked against the relay: the model's sampled response
// (loop_response.h, the plant as the board's loop sees it) at the measured
// point's frequency, and how far the measured point lies from it. Two
// independent experiments should give one answer; a model that misses the
// point by more than 10 % in gain or 10 degrees in phase is flagged.
//
// Differences: gain 100 (measured - model) / model, in %; phase measured -
// model, in degrees within (-180, 180].
//
// Contract: no errors; a point of frequency 0 is taken as given. Pure, any
// thread.
#pragma once

#include "model/lag_model.h"
#include "model/relay_analysis.h"

namespace kestrion {

constexpr double kModelCheckGainPercent = 10;
constexpr double kModelCheckPhaseDeg = 10;

struct ModelCheck {
  FrequencyPoint model;  // the model's response at the measured frequency
  double gainDifferencePercent = 0;
  double phaseDifferenceDeg = 0;
  bool disagrees = false;  // beyond either bound
};

// `period`: the sampling period the relay ran at, s.
ModelCheck checkModelAtPoint(const LagModel& model, double period, const FrequencyPoint& measured);

}  // namespace kestrion
