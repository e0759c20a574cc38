#include "model/step_analysis.h"

#include <algorithm>
#include <cmath>

namespace kestrion {

namespace {

// The time at which the line through (ta, ya), (tb, yb) takes the value
// `level`; ya != yb where it is called.
double crossing(double ta, double ya, double tb, double yb, double level) {
  return ta + (level - ya) / (yb - ya) * (tb - ta);
}

// The first time s·(Y − y0) reaches `fraction`·|step|, interpolated. Y(last)
// = yf reaches every fraction up to 1, so there is always one; Y(first) = y0
// reaches no fraction above 0, so the crossing lies after the first sample.
double firstReach(const StepSample* x, std::size_t n, const double* t, double y0, double step,
                  double fraction) {
  const double s = step > 0 ? 1.0 : -1.0;
  const double level = y0 + fraction * step;
  for (std::size_t k = 1; k < n; ++k)
    if (s * (x[k].y - level) >= 0) return crossing(t[k - 1], x[k - 1].y, t[k], x[k].y, level);
  return t[n - 1];
}

double settling(const StepSample* x, std::size_t n, const double* t, double yf, double band) {
  // Y(first) = y0 lies |step| from yf, outside the band, and Y(last) = yf
  // inside it: the last sample outside has a successor, and the segment to
  // it is where Y comes back in for good.
  std::size_t k = n - 2;
  while (k > 0 && std::fabs(x[k].y - yf) <= band) --k;
  const double edge = yf + (x[k].y > yf ? band : -band);
  return crossing(t[k], x[k].y, t[k + 1], x[k + 1].y, edge) - t[0];
}

}  // namespace

StepMetrics analyseStep(const StepSample* x, std::size_t n, unsigned requested,
                        std::optional<double> period) {
  StepMetrics m;
  m.requested = requested;
  m.received = static_cast<unsigned>(n);
  std::vector<bool> seen(requested, false);
  for (std::size_t k = 0; k < n; ++k)
    if (x[k].number < requested) seen[x[k].number] = true;
  for (unsigned id = 0; id < requested; ++id)
    if (!seen[id]) m.missingIds.push_back(id);
  const bool known = period && std::isfinite(*period) && *period > 0;
  m.timesInSamples = !known;
  const double T = known ? *period : 1.0;
  if (n == 0) return m;

  const double y0 = x[0].y;
  const double yf = x[n - 1].y;
  const double step = yf - y0;
  m.y0 = y0;
  m.yf = yf;
  m.step = step;
  m.stepDefined = std::fabs(step) >= 2 * kVoltsPerCount * (1 - 1e-6);
  if (!m.stepDefined) return m;

  const double s = step > 0 ? 1.0 : -1.0;
  const double size = std::fabs(step);
  std::vector<double> t(n);
  for (std::size_t k = 0; k < n; ++k) t[k] = x[k].number * T;
  const double* times = t.data();

  m.riseTime = firstReach(x, n, times, y0, step, 0.9) - firstReach(x, n, times, y0, step, 0.1);
  m.settlingTime = settling(x, n, times, yf, 0.02 * size);

  double over = 0, under = 0, iae = 0, ise = 0, itae = 0;
  std::size_t peakAt = 0;
  unsigned atLimit = 0;
  for (std::size_t k = 0; k < n; ++k) {
    over = std::max(over, s * (x[k].y - yf));
    under = std::max(under, -s * (x[k].y - y0));
    if (s * x[k].y > s * x[peakAt].y) peakAt = k;
    const double e = x[k].w - x[k].y;
    iae += std::fabs(e) * T;
    ise += e * e * T;
    itae += times[k] * std::fabs(e) * T;
    if (std::fabs(x[k].u) >= kActuatorLimitShareLevelV) ++atLimit;
  }
  m.overshootPercent = 100 * over / size;
  m.undershootPercent = 100 * under / size;
  m.peak = x[peakAt].y;
  m.peakTime = times[peakAt] - times[0];
  const double wLast = x[n - 1].w;
  m.steadyStateError = wLast - yf;
  if (wLast != 0) m.steadyStateErrorPercent = 100 * (wLast - yf) / std::fabs(wLast);
  m.iae = iae;
  m.ise = ise;
  m.itae = itae;
  m.atLimitPercent = 100.0 * atLimit / static_cast<double>(n);
  return m;
}

std::vector<StepSample> stepSamplesOf(const floatMeasData* records, unsigned count) {
  std::vector<StepSample> out;
  if (records == nullptr) return out;
  out.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    const floatMeasData& r = records[i];
    // A sample number no board sends (negative, past 255, not a number) has
    // no place in a trace; converting it would be undefined.
    if (!(r.iTime >= 0 && r.iTime < MEAS_BUFF_LEN)) continue;
    out.push_back({static_cast<unsigned>(r.iTime), r.iW, r.iAdcVal, r.iDacVal});
  }
  return out;
}

}  // namespace kestrion
