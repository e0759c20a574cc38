// Sustained oscillation in a record: a limit cycle (an ON-OFF run, a relay
// test, a loop at its stability limit) told apart from a step that rings
// and dies out.
//
// Input: samples in ascending sample number (only Y and the numbers are
// read), and the sampling period T in seconds when known; t(k) =
// number(k) × T, T taken as 1 (times in samples) when unknown.
//
// Definitions:
// - Hysteresis h = max(2 ADC counts, 3 σ), σ the output's noise as
//   outputNoise (sample_noise.h) estimates it.
// - A crossing: Y passes the level m and goes on beyond m ± h; its time is
//   where the line between the two samples around m meets m. The first
//   crossing ends the first rise (or fall).
// - Oscillating: at least 4 crossings after the first, and the last two
//   peak-to-peak swings (max − min over crossings i..i+2) each at least half
//   the first whole one's (crossings 0..2).
// - The figures come from the whole cycles after the first crossing,
//   counted back from the last crossing: `cycles` their number, `period`
//   their mean length, `amplitude` half their mean peak-to-peak, `mean` the
//   mean Y over them.
// - m: the mean Y of the record's second half first, then the mean over the
//   whole cycles found with it, and the crossings found again about that.
//
// Contract: no errors; fewer than 3 samples, a flat record or a dying one
// give nothing. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <optional>

#include "model/step_sample.h"

namespace kestrion {

struct Oscillation {
  double amplitude = 0;  // V, half the mean peak-to-peak
  double period = 0;     // s, or samples without T
  unsigned cycles = 0;   // whole cycles the figures come from
  double mean = 0;       // V
};

std::optional<Oscillation> findOscillation(const StepSample* samples, std::size_t count,
                                           std::optional<double> period);

}  // namespace kestrion
