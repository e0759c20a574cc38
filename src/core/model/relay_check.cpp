/*
 * Evaluates the model through LoopResponse at the measured frequency, brings its phase into the
 * measured point's range and tests both differences against their bounds.
 */
#include "model/relay_check.h"

#include <cmath>

#include "model/loop_response.h"

namespace kestrion {

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

ModelCheck checkModelAtPoint(const LagModel& model, double period, const FrequencyPoint& measured) {
  regSettings_float anySet = {};  // the plant's response does not depend on the law
  anySet.iRegul = REGUL_PSD;
  const std::complex<double> p = LoopResponse(model, anySet, period).plant(measured.frequency);
  ModelCheck c;
  double phase = std::arg(p) * 180 / kPi;
  if (phase > 0) phase -= 360;  // as the relay analysis gives its phase
  c.model = {measured.frequency, std::abs(p), phase};
  c.gainDifferencePercent = 100 * (measured.gain - c.model.gain) / c.model.gain;
  // Takes the short way round the circle: measured -355 against model -5 is -350, which becomes 10
  // degrees.
  c.phaseDifferenceDeg = std::remainder(measured.phase - c.model.phase, 360.0);
  // std::remainder can return -180 itself, which is reported as 180.
  if (c.phaseDifferenceDeg <= -180) c.phaseDifferenceDeg += 360;
  c.disagrees = std::fabs(c.gainDifferencePercent) > kModelCheckGainPercent ||
                std::fabs(c.phaseDifferenceDeg) > kModelCheckPhaseDeg;
  return c;
}

}  // namespace kestrion
