// The spread of a figure over repeated measurements of the same set: mean,
// standard deviation (n - 1 in the denominator), and range; a figure whose
// range exceeds 5 % of the magnitude of its mean is flagged, as one that a
// single run cannot be trusted on.
//
// The figures are the step metrics users tune on: rise, settling, peak
// time, overshoot, steady-state error, IAE, ISE, ITAE. A figure unknown in
// any run (nullopt) has no statistics.
//
// Contract: no errors; fewer than 2 runs give a deviation of 0. Pure, any
// thread.
#pragma once

#include <optional>
#include <vector>

#include "model/step_analysis.h"

namespace kestrion {

constexpr double kRepeatSpreadShare = 0.05;

struct FigureSpread {
  const char* name;  // StepMetrics' own name, as the JSON output has it
  std::optional<double> mean, std, min, max;
  bool flagged = false;
};

std::vector<FigureSpread> repeatSpread(const std::vector<StepMetrics>& runs);

}  // namespace kestrion
