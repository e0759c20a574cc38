/*
 * Passes the settings through the board's own conversion and turns the resulting Tvz counts into
 * seconds.
 */
#include "model/sampling_period.h"

namespace kestrion {

double boardSamplingPeriod(const regSettings_float& settings) {
  // A copy, because the conversion writes limited values back.
  regSettings_float sent = settings;
  regSettings_frac frac = {};
  Settings_float2frac(&frac, &sent);
  return (frac.iTvz == 0 ? 1 : frac.iTvz) * kTvzStepSeconds;
}

}  // namespace kestrion
