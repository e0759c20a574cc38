#include "model/step_analysis.h"

#include <algorithm>
#include <cmath>

namespace kestrion {

namespace {

constexpr std::size_t kFinalSegmentLeast = 5;
constexpr double kBandShareOfStep = 0.02;
constexpr double kBandNoiseMultiple = 3;

// The time at which the line through (ta, ya), (tb, yb) takes the value
// `level`; ya != yb where it is called.
double crossing(double ta, double ya, double tb, double yb, double level) {
  return ta + (level - ya) / (yb - ya) * (tb - ta);
}

// The first time s·(Y − y0) reaches `fraction`·|step|, interpolated. Some
// sample of the final segment lies at or beyond its mean yf, so every
// fraction up to 1 is reached; Y(first) = y0 reaches no fraction above 0, so
// the crossing lies after the first sample.
double firstReach(const StepSample* x, std::size_t n, const double* t, double y0, double step,
                  double fraction) {
  const double s = step > 0 ? 1.0 : -1.0;
  const double level = y0 + fraction * step;
  for (std::size_t k = 1; k < n; ++k)
    if (s * (x[k].y - level) >= 0) return crossing(t[k - 1], x[k - 1].y, t[k], x[k].y, level);
  return t[n - 1];
}

double settling(const StepSample* x, std::size_t n, const double* t, double yf, double band) {
  std::size_t k = n;
  while (k > 0 && std::fabs(x[k - 1].y - yf) <= band) --k;
  if (k == 0) return 0;
  // Sample k − 1 is the last outside; the final segment lies in the band, so
  // sample k exists and the segment to it is where Y comes back for good.
  --k;
  const double edge = yf + (x[k].y > yf ? band : -band);
  return crossing(t[k], x[k].y, t[k + 1], x[k + 1].y, edge) - t[0];
}

std::size_t finalSegmentLength(std::size_t n) {
  return std::min(n, std::max<std::size_t>(kFinalSegmentLeast, (n + 9) / 10));
}

// Mean, least-squares slope against t, and the standard deviation of Y
// about that line over samples from..n−1.
struct SegmentFit {
  double mean = 0, deviation = 0, slope = 0;
};

SegmentFit fitSegment(const StepSample* x, std::size_t from, std::size_t n, const double* t) {
  const double count = static_cast<double>(n - from);
  double yMean = 0, tMean = 0;
  for (std::size_t k = from; k < n; ++k) {
    yMean += x[k].y;
    tMean += t[k];
  }
  yMean /= count;
  tMean /= count;
  double ty = 0, tt = 0;
  for (std::size_t k = from; k < n; ++k) {
    ty += (t[k] - tMean) * (x[k].y - yMean);
    tt += (t[k] - tMean) * (t[k] - tMean);
  }
  const double slope = tt > 0 ? ty / tt : 0.0;
  double rr = 0;
  for (std::size_t k = from; k < n; ++k) {
    const double r = x[k].y - yMean - slope * (t[k] - tMean);
    rr += r * r;
  }
  return {yMean, std::sqrt(rr / count), slope};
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

  std::vector<double> t(n);
  for (std::size_t k = 0; k < n; ++k) t[k] = x[k].number * T;
  const double* times = t.data();
  const std::size_t from = n - finalSegmentLength(n);
  const SegmentFit tail = fitSegment(x, from, n, times);

  const double y0 = x[0].y;
  const double yf = tail.mean;
  const double step = yf - y0;
  m.y0 = y0;
  m.yf = yf;
  m.step = step;
  m.noise = tail.deviation;
  m.duration = times[n - 1] - times[0];
  m.oscillation = findOscillation(x, n, period);
  m.stepDefined = std::fabs(step) >= 2 * kVoltsPerCount * (1 - 1e-6);
  if (!m.stepDefined) return m;

  const double band = std::max({kBandShareOfStep * std::fabs(step),
                                kBandNoiseMultiple * tail.deviation, 2 * kVoltsPerCount});
  bool inBand = true;
  for (std::size_t k = from; k < n; ++k) inBand = inBand && std::fabs(x[k].y - yf) <= band;
  const double drift = std::fabs(tail.slope * (times[n - 1] - times[from]));
  m.settled = inBand && drift < band && !m.oscillation;

  const double s = step > 0 ? 1.0 : -1.0;
  const double size = std::fabs(step);
  m.riseTime = firstReach(x, n, times, y0, step, 0.9) - firstReach(x, n, times, y0, step, 0.1);
  if (m.settled) m.settlingTime = settling(x, n, times, yf, band);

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
  if (m.settled) m.overshootPercent = 100 * over / size;
  m.undershootPercent = 100 * under / size;
  m.peak = x[peakAt].y;
  m.peakTime = times[peakAt] - times[0];
  const double wLast = x[n - 1].w;
  if (m.settled) m.steadyStateError = wLast - yf;
  if (m.settled && wLast != 0) m.steadyStateErrorPercent = 100 * (wLast - yf) / std::fabs(wLast);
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
