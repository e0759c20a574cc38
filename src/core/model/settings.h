// Regulator settings in engineering and fixed-point units, and their
// conversion.
//
// Contract:
// - Errors: the conversions cannot fail; out-of-range values are limited and
//   the limited value is written back into the engineering record.
// - Threading: pure computations, no state.
// - Names: regSettings_float, regSettings_frac, their i* fields, REGUL_*,
//   Settings_float2frac and Settings_frac2float2 keep the names of the
//   board's settings interface, as the board's records spell them.
#pragma once

#include <cstdint>

#include "model/converter_scale.h"

namespace kestrion {

// Regulator types, the values of iRegul.
constexpr int8_t REGUL_NONE = 0;
constexpr int8_t REGUL_PSD = 1;
constexpr int8_t REGUL_BPSD = 2;
constexpr int8_t REGUL_ONOFF = 4;

// How a number becomes the board's fixed-point integer: a value below
// `lowest` is raised to it, one strictly above `highest` is replaced by
// `replacement` (not always `highest`: the gains go to 63), then
// (value + offset) x counts is truncated toward zero. The grid, one step of
// the board's field, is 1 / counts.
struct FixedPointScale {
  double lowest;
  double highest;
  float replacement;
  double offset;  // W: added to positive values only
  double counts;  // counts a unit
};

// K, Ti, Td, N, Beta and Awindup.
constexpr FixedPointScale kGainScale = {0.0, 63.984, 63.0f, 0.0039062, 64.0};
constexpr FixedPointScale kTvzScale = {0.0, 15.996, 15.995f, 0.003805, 256.0};
constexpr FixedPointScale kHystScale = {0.0, 12.0, 12.0f, 0.0039062, 256.0};
// The setpoint, in the converters' counts.
constexpr FixedPointScale kWScale = {-12.0, 12.0, 12.0f, 0.0038062, kCountsPerVolt};

// One parameter set in engineering units, as the form shows it.
struct regSettings_float {
  int8_t iRegul;  // 1 PSD, 2 BPSD, 4 ON-OFF, 0 none
  float iW;       // setpoint, volts
  float iTvz;     // sampling period, seconds
  float iK;
  float iTi;
  float iTd;
  float iN;
  float iBeta;
  float iFltr;  // difference filter 0..3; -1 when nothing is selected
  float iAwindup;
  float iHyst;
};

// The same set in the board's fixed-point units.
struct regSettings_frac {
  int8_t iRegul;
  int32_t iW;         // W x kCountsPerVolt
  uint16_t iTvz;      // Tvz x 256
  uint16_t iK;        // x 64
  uint16_t iTi;       // x 64
  uint16_t iTd;       // x 64
  uint16_t iN;        // x 64
  uint16_t iBeta;     // x 64
  uint16_t iFltr;     // 0..4
  uint16_t iAwindup;  // x 64
  uint16_t iHyst;     // x 256
};

// Limits each value of aSetFloat to what the board's 12-bit fields carry,
// writes every limited value back into aSetFloat, and quantises into aSetFrac.
void Settings_float2frac(regSettings_frac* aSetFrac, regSettings_float* aSetFloat);
// Overwrites every field of aSetFloat with the value aSetFrac stands for.
void Settings_frac2float2(regSettings_float* aSetFloat, const regSettings_frac* aSetFrac);

}  // namespace kestrion
