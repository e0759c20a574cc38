// Conversion of a regulator parameter set between engineering units and the
// board's fixed-point units.
#include "model/settings.h"

#include <cmath>

namespace kestrion {

namespace {

// A 12-bit field scaled by 64 or 256, or by 170 for W.
struct Scaling {
  double upperLimit;  // replaced when strictly greater
  float replacement;  // what replaces a value above the limit
  double offset;      // added before scaling, so most values round up
  double scale;
};

constexpr Scaling kGain = {63.984, 63.0f, 0.0039062, 64.0};
constexpr Scaling kTvz = {15.996, 15.995f, 0.003805, 256.0};
constexpr Scaling kHyst = {12.0, 12.0f, 0.0039062, 256.0};
constexpr double kWLimit = 12.0;
constexpr double kWOffset = 0.0038062;
constexpr double kWScale = 170.0;

// Limits an unsigned field in place and quantises it. The limits compare the
// float widened to double with the double constant, so 63.984 as typed (a
// float slightly above 63.984) is replaced. A NaN or a negative value would
// not fit the board's unsigned field; both become 0 in the record too.
uint16_t toUnsigned(float& value, const Scaling& s) {
  if (std::isnan(value) || value < 0.0f) {
    value = 0.0f;
  } else if (static_cast<double>(value) > s.upperLimit) {
    value = s.replacement;
  }
  // In range now, so the truncation fits 16 bits.
  return static_cast<uint16_t>((static_cast<double>(value) + s.offset) * s.scale);
}

int32_t toW(float& value) {
  if (std::isnan(value)) {
    value = 0.0f;
  } else if (static_cast<double>(value) > kWLimit) {
    value = static_cast<float>(kWLimit);
  } else if (static_cast<double>(value) < -kWLimit) {
    value = static_cast<float>(-kWLimit);
  }
  const double w = value;
  return static_cast<int32_t>(w > 0.0 ? (w + kWOffset) * kWScale : w * kWScale);
}

// The filter type is truncated to a 32-bit integer whose low 16 bits count;
// anything above 4 as unsigned (so -1 too) means the simple filter. A value
// no 32-bit integer can hold is treated the same way.
uint16_t toFilter(float& value) {
  constexpr uint16_t kSimpleFilter = 1;
  if (std::isnan(value)) {
    value = 0.0f;
    return 0;
  }
  const double v = value;
  if (!(v > -2147483649.0 && v < 2147483648.0)) return kSimpleFilter;
  const auto low16 = static_cast<uint16_t>(static_cast<int32_t>(v));
  return low16 > 4 ? kSimpleFilter : low16;
}

// The integer converted exactly to float, divided in double and rounded to
// float once: for every 12-bit value this is the correctly rounded quotient.
float fromFixed(int32_t value, double scale) {
  return static_cast<float>(static_cast<double>(static_cast<float>(value)) / scale);
}

}  // namespace

void Settings_float2frac(regSettings_frac* aSetFrac, regSettings_float* aSetFloat) {
  aSetFrac->iRegul = aSetFloat->iRegul;
  aSetFrac->iW = toW(aSetFloat->iW);
  aSetFrac->iTvz = toUnsigned(aSetFloat->iTvz, kTvz);
  aSetFrac->iK = toUnsigned(aSetFloat->iK, kGain);
  aSetFrac->iTi = toUnsigned(aSetFloat->iTi, kGain);
  aSetFrac->iTd = toUnsigned(aSetFloat->iTd, kGain);
  aSetFrac->iN = toUnsigned(aSetFloat->iN, kGain);
  aSetFrac->iBeta = toUnsigned(aSetFloat->iBeta, kGain);
  aSetFrac->iFltr = toFilter(aSetFloat->iFltr);
  aSetFrac->iAwindup = toUnsigned(aSetFloat->iAwindup, kGain);
  aSetFrac->iHyst = toUnsigned(aSetFloat->iHyst, kHyst);
}

void Settings_frac2float2(regSettings_float* aSetFloat, const regSettings_frac* aSetFrac) {
  aSetFloat->iRegul = aSetFrac->iRegul;
  aSetFloat->iW = fromFixed(aSetFrac->iW, kWScale);
  aSetFloat->iTvz = fromFixed(aSetFrac->iTvz, kTvz.scale);
  aSetFloat->iK = fromFixed(aSetFrac->iK, kGain.scale);
  aSetFloat->iTi = fromFixed(aSetFrac->iTi, kGain.scale);
  aSetFloat->iTd = fromFixed(aSetFrac->iTd, kGain.scale);
  aSetFloat->iN = fromFixed(aSetFrac->iN, kGain.scale);
  aSetFloat->iBeta = fromFixed(aSetFrac->iBeta, kGain.scale);
  aSetFloat->iFltr = fromFixed(aSetFrac->iFltr, 1.0);
  aSetFloat->iAwindup = fromFixed(aSetFrac->iAwindup, kGain.scale);
  aSetFloat->iHyst = fromFixed(aSetFrac->iHyst, kHyst.scale);
}

}  // namespace kestrion
