// The relay experiment read off one measurement of the ON-OFF regulator: the
// limit cycle it settles into, the plant's frequency response at the cycle's
// frequency, and the ultimate gain and period that follow.
//
// Method:
// - Cycles: the oscillation of Y (oscillation.h), which has at least
//   kRelayMinCycles whole cycles for the relay experiment. Of those, the
//   first still carries the rise from rest and is left out: the window is
//   the whole cycles after it, counted back from the end of the record
//   (round(n P / T) samples for n cycles of period P).
// - First harmonic: over the window of n cycles in M samples, the
//   frequency w = 2 pi n / (M T) and Y1 = sum Y(k) e^(-j w k T), likewise U1.
//   The point is Y1 / U1: its modulus the gain, its argument the phase in
//   degrees within (-360, 0]. Only the fundamental enters, so the relay's
//   bias (a duty cycle other than a half) and the harmonics of the square U
//   do not move it. Y is the sample read before U is computed from it, so
//   the point is the sampled plant's response (zero-order hold, one period
//   of computation delay included), which is what the board's loop sees.
// - Amplitude a: the oscillation's (half its mean peak-to-peak); relay
//   amplitude d: half of U's peak-to-peak over the window.
// - Ultimate gain and period from the point: 1 / gain and 2 pi / w.
//   The describing-function estimate 4 d / (pi a) stands beside it; it
//   assumes a relay without hysteresis and bias, so it is the rougher one.
//
// Contract:
// - Errors: a code (relayErrorText says why) when the record holds no limit
//   cycle to analyse; the checks run in the order of the enum.
// - Pure functions, any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/settings.h"
#include "model/step_analysis.h"

namespace kestrion {

constexpr unsigned kRelayMinCycles = 3;

enum class RelayError {
  None,
  NoPeriod,      // T unknown or not greater than 0
  TooFewCycles,  // fewer than kRelayMinCycles whole cycles
  NoRelaySwing,  // U does not swing over the cycles: no relay acted
};

// A point of a frequency response.
struct FrequencyPoint {
  double frequency = 0;  // rad/s
  double gain = 0;
  double phase = 0;  // degrees
};

struct RelayAnalysis {
  RelayError error = RelayError::None;
  unsigned cycles = 0;  // whole cycles found in the record, the first included
  unsigned cyclesAnalysed = 0;
  std::size_t firstSample = 0, endSample = 0;  // the window, indices into the samples
  FrequencyPoint point;                        // valid when error is None
  double period = 0;                           // s, of the cycle
  double amplitude = 0;                        // a, V: Y's half swing
  double relayAmplitude = 0;                   // d, V: U's half swing
  double ultimateGain = 0;                     // from the point: 1 / gain
  double ultimatePeriod = 0;                   // s: 2 pi / frequency
  double describingFunctionGain = 0;           // 4 d / (pi a)
};

// The set of the experiment: the set in force with the ON-OFF type and the
// hysteresis `hysteresis` in volts, by default 2 % of |W| and at least 2
// ADC counts, rounded up to the board's step of 1/256 V so that the board
// holds at least what was asked.
regSettings_float relayTestSet(const regSettings_float& inForce,
                               std::optional<double> hysteresis = std::nullopt);

// A sentence for the user, ending in a full stop. For TooFewCycles it names
// the count and what to change ("2 cycles in 256 samples: raise Tvz or lower
// the hysteresis."; "No limit cycle in ..." when Y does not oscillate).
std::string relayErrorText(const RelayAnalysis& analysis, std::size_t samples);

// `samples` in ascending sample number, each at its own time number x T (the
// sums skip a missing sample); `period` T in seconds.
RelayAnalysis analyseRelay(const std::vector<StepSample>& samples, double period);

}  // namespace kestrion
