#include "model/oscillation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/sample_noise.h"

namespace kestrion {

namespace {

constexpr unsigned kCrossingsAfterFirst = 4;
constexpr double kSustainedShare = 0.5;

struct Crossing {
  std::size_t after;  // index of the first sample past the level
  double time;        // interpolated
};

// The crossings of `level` with hysteresis h: Y has to get beyond level ± h
// on the other side before the pass counts.
std::vector<Crossing> crossings(const StepSample* x, std::size_t n, const double* t, double level,
                                double h) {
  std::vector<Crossing> out;
  int side = 0;            // −1 below level − h, +1 above level + h, 0 not yet either
  std::size_t passed = 0;  // first sample on the current side of the level
  for (std::size_t k = 0; k < n; ++k) {
    const double d = x[k].y - level;
    if (k > 0 && (d >= 0) != (x[k - 1].y - level >= 0)) passed = k;
    const int beyond = d > h ? 1 : d < -h ? -1 : 0;
    if (beyond == 0 || beyond == side) continue;
    if (side != 0 && passed > 0) {
      const double ya = x[passed - 1].y, yb = x[passed].y;
      const double ta = t[passed - 1], tb = t[passed];
      out.push_back({passed, ta + (level - ya) / (yb - ya) * (tb - ta)});
    }
    side = beyond;
  }
  return out;
}

// Max − min of Y over the samples from crossing a to crossing b.
double swing(const StepSample* x, const Crossing& a, const Crossing& b) {
  double lo = x[a.after - 1].y, hi = lo;
  for (std::size_t k = a.after; k < b.after; ++k) {
    lo = std::min(lo, x[k].y);
    hi = std::max(hi, x[k].y);
  }
  return hi - lo;
}

struct Found {
  bool oscillating = false;
  Oscillation figures;
};

Found judge(const StepSample* x, std::size_t n, const double* t, double level, double h) {
  Found f;
  const std::vector<Crossing> c = crossings(x, n, t, level, h);
  if (c.size() < kCrossingsAfterFirst + 1) return f;
  const std::size_t last = c.size() - 1;
  const double first = swing(x, c[0], c[2]);
  if (!(first > 0)) return f;
  for (std::size_t i : {last - 2, last - 3})
    if (swing(x, c[i], c[i + 2]) < kSustainedShare * first) return f;

  // Whole cycles back from the last crossing, none starting before c[1].
  const unsigned cycles = static_cast<unsigned>((last - 1) / 2);
  const std::size_t start = last - 2 * cycles;
  double swings = 0;
  for (std::size_t i = start; i < last; i += 2) swings += swing(x, c[i], c[i + 2]);
  double sum = 0;
  for (std::size_t k = c[start].after; k < c[last].after; ++k) sum += x[k].y;
  f.oscillating = true;
  f.figures.cycles = cycles;
  f.figures.period = (c[last].time - c[start].time) / cycles;
  f.figures.amplitude = swings / cycles / 2;
  f.figures.mean = sum / static_cast<double>(c[last].after - c[start].after);
  return f;
}

}  // namespace

std::optional<Oscillation> findOscillation(const StepSample* x, std::size_t n,
                                           std::optional<double> period) {
  if (n < 3) return std::nullopt;
  const bool known = period && std::isfinite(*period) && *period > 0;
  const double T = known ? *period : 1.0;
  std::vector<double> t(n);
  for (std::size_t k = 0; k < n; ++k) t[k] = x[k].number * T;
  const double h = std::max(2 * kVoltsPerCount, 3 * outputNoise(x, n));

  double level = 0;
  for (std::size_t k = n / 2; k < n; ++k) level += x[k].y;
  level /= static_cast<double>(n - n / 2);
  const Found rough = judge(x, n, t.data(), level, h);
  if (!rough.oscillating) return std::nullopt;
  const Found fine = judge(x, n, t.data(), rough.figures.mean, h);
  if (!fine.oscillating) return rough.figures;
  return fine.figures;
}

}  // namespace kestrion
