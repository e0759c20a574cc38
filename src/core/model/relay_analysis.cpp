/*
 * Cuts a window of whole cycles from the end of the record and divides the first harmonic of Y by
 * that of U over it. findOscillation supplies the cycle count, period and amplitude; the frequency
 * is then worked out again from the window actually cut, and both harmonics use it. Each failed
 * check returns at once, so the fields after it keep their zeros and a caller has to look at the
 * error first.
 */
#include "model/relay_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "model/oscillation.h"

namespace kestrion {

namespace {

constexpr double kPi = 3.14159265358979323846;

// sum x(k) e^(-j w t(k)) over the window, t(k) = number(k) x T.
std::complex<double> harmonic(const std::vector<StepSample>& samples, std::size_t first,
                              std::size_t end, double w, double period, double StepSample::*x) {
  std::complex<double> sum = 0;
  // Times come from the sample's own number and not from k, so a gap does not shift later samples.
  // The time origin is that of the record; it cancels in Y1 / U1.
  for (std::size_t k = first; k < end; ++k)
    sum += samples[k].*x * std::polar(1.0, -w * samples[k].number * period);
  return sum;
}

double halfSwing(const std::vector<StepSample>& samples, std::size_t first, std::size_t end,
                 double StepSample::*x) {
  // The window must hold at least one sample, as the ends of an empty range may not be
  // dereferenced.
  const auto [lo, hi] =
      std::minmax_element(samples.begin() + first, samples.begin() + end,
                          [x](const StepSample& a, const StepSample& b) { return a.*x < b.*x; });
  return ((*hi).*x - (*lo).*x) / 2;
}

constexpr double kHystStep = 1.0 / 256;

}  // namespace

regSettings_float relayTestSet(const regSettings_float& inForce, std::optional<double> hysteresis) {
  regSettings_float s = inForce;
  s.iRegul = REGUL_ONOFF;
  const double h =
      hysteresis ? *hysteresis : std::max(0.02 * std::fabs(inForce.iW), 2 * kVoltsPerCount);
  // Rounds up to the step: 0.1 V is 25.6 steps, becomes 26 and gives 0.1015625 V. The 1e-9 keeps a
  // value already on a step from going up one more through rounding error.
  s.iHyst = static_cast<float>(std::ceil(h / kHystStep - 1e-9) * kHystStep);
  return s;
}

std::string relayErrorText(const RelayAnalysis& analysis, std::size_t samples) {
  switch (analysis.error) {
    case RelayError::None:
      return "A limit cycle was found.";
    case RelayError::NoPeriod:
      return "The sampling period is unknown.";
    case RelayError::TooFewCycles:
      return (analysis.cycles == 0   ? std::string("No limit cycle")
              : analysis.cycles == 1 ? std::string("1 cycle")
                                     : std::to_string(analysis.cycles) + " cycles") +
             " in " + std::to_string(samples) + " samples: raise Tvz or lower the hysteresis.";
    case RelayError::NoRelaySwing:
      return "The actuator did not swing with the output: no relay acted.";
  }
  return "Unknown relay error.";
}

RelayAnalysis analyseRelay(const std::vector<StepSample>& samples, double period) {
  RelayAnalysis r;
  // Written as a negation so that NaN is refused as well; the period is a divisor further down.
  if (!(std::isfinite(period) && period > 0)) {
    r.error = RelayError::NoPeriod;
    return r;
  }
  const std::optional<Oscillation> cycle = findOscillation(samples.data(), samples.size(), period);
  // Stored before the check because relayErrorText quotes the count.
  r.cycles = cycle ? cycle->cycles : 0;
  if (r.cycles < kRelayMinCycles) {
    r.error = RelayError::TooFewCycles;
    return r;
  }
  // The last whole cycles but the first, to the record's end: a periodic
  // record gives the same harmonics over any whole cycles.
  r.cyclesAnalysed = r.cycles - 1;
  // Whole samples rarely fit the cycles exactly: 3 cycles of 1.04 s at T = 0.1 s are 31.2 samples,
  // cut to 31.
  const std::size_t span =
      static_cast<std::size_t>(std::lround(r.cyclesAnalysed * cycle->period / period));
  r.endSample = samples.size();
  r.firstSample = r.endSample - std::min(span, r.endSample - 1);
  // The + 1 counts the last sample's own period: numbers 69 to 99 last 31 periods. With 3 cycles
  // and T = 0.1 s that makes w = 6.08 rad/s, where the period found would give 6.04.
  const double w = 2 * kPi * r.cyclesAnalysed /
                   ((samples[r.endSample - 1].number + 1 - samples[r.firstSample].number) * period);

  r.relayAmplitude = halfSwing(samples, r.firstSample, r.endSample, &StepSample::u);
  r.amplitude = cycle->amplitude;
  const std::complex<double> u1 =
      harmonic(samples, r.firstSample, r.endSample, w, period, &StepSample::u);
  // Must precede the division by u1. A constant U can leave a tiny rounding residue in u1, so the
  // swing is tested too.
  if (r.relayAmplitude < kVoltsPerCount || std::abs(u1) == 0) {
    r.error = RelayError::NoRelaySwing;
    return r;
  }
  const std::complex<double> g =
      harmonic(samples, r.firstSample, r.endSample, w, period, &StepSample::y) / u1;
  double phase = std::arg(g) * 180 / kPi;
  // std::arg gives -180 to 180 degrees; 170 becomes -190, a lag like the rest.
  if (phase > 0) phase -= 360;
  r.point = {w, std::abs(g), phase};
  r.period = 2 * kPi / w;
  r.ultimateGain = 1 / r.point.gain;
  r.ultimatePeriod = r.period;
  r.describingFunctionGain = 4 * r.relayAmplitude / (kPi * r.amplitude);
  return r;
}

}  // namespace kestrion
