// Conversion of a regulator parameter set between engineering units and the
// board's fixed-point units.
#include "model/settings.h"

#include <cmath>

namespace kestrion {

namespace {

// Limits an unsigned field in place and quantises it. The limits compare the
// float widened to double with the double constant, so 63.984 as typed (a
// float slightly above 63.984) is replaced. A NaN or a negative value would
// not fit the board's unsigned field; both become 0 in the record too.
uint16_t toUnsigned(float& value, const FixedPointScale& s) {
  if (std::isnan(value) || static_cast<double>(value) < s.lowest) {
    value = static_cast<float>(s.lowest);
  } else if (static_cast<double>(value) > s.highest) {
    value = s.replacement;
  }
  // In range now, so the truncation fits 16 bits.
  return static_cast<uint16_t>((static_cast<double>(value) + s.offset) * s.counts);
}

int32_t toW(float& value) {
  const FixedPointScale& s = kWScale;
  if (std::isnan(value)) {
    value = 0.0f;
  } else if (static_cast<double>(value) > s.highest) {
    value = s.replacement;
  } else if (static_cast<double>(value) < s.lowest) {
    value = static_cast<float>(s.lowest);
  }
  const double w = value;
  return static_cast<int32_t>(w > 0.0 ? (w + s.offset) * s.counts : w * s.counts);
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
  aSetFrac->iTvz = toUnsigned(aSetFloat->iTvz, kTvzScale);
  aSetFrac->iK = toUnsigned(aSetFloat->iK, kGainScale);
  aSetFrac->iTi = toUnsigned(aSetFloat->iTi, kGainScale);
  aSetFrac->iTd = toUnsigned(aSetFloat->iTd, kGainScale);
  aSetFrac->iN = toUnsigned(aSetFloat->iN, kGainScale);
  aSetFrac->iBeta = toUnsigned(aSetFloat->iBeta, kGainScale);
  aSetFrac->iFltr = toFilter(aSetFloat->iFltr);
  aSetFrac->iAwindup = toUnsigned(aSetFloat->iAwindup, kGainScale);
  aSetFrac->iHyst = toUnsigned(aSetFloat->iHyst, kHystScale);
}

void Settings_frac2float2(regSettings_float* aSetFloat, const regSettings_frac* aSetFrac) {
  aSetFloat->iRegul = aSetFrac->iRegul;
  aSetFloat->iW = fromFixed(aSetFrac->iW, kWScale.counts);
  aSetFloat->iTvz = fromFixed(aSetFrac->iTvz, kTvzScale.counts);
  aSetFloat->iK = fromFixed(aSetFrac->iK, kGainScale.counts);
  aSetFloat->iTi = fromFixed(aSetFrac->iTi, kGainScale.counts);
  aSetFloat->iTd = fromFixed(aSetFrac->iTd, kGainScale.counts);
  aSetFloat->iN = fromFixed(aSetFrac->iN, kGainScale.counts);
  aSetFloat->iBeta = fromFixed(aSetFrac->iBeta, kGainScale.counts);
  aSetFloat->iFltr = fromFixed(aSetFrac->iFltr, 1.0);
  aSetFloat->iAwindup = fromFixed(aSetFrac->iAwindup, kGainScale.counts);
  aSetFloat->iHyst = fromFixed(aSetFrac->iHyst, kHystScale.counts);
}

}  // namespace kestrion
