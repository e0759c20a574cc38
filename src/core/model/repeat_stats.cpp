/*
 * Gathers one figure at a time across the runs through a member pointer and reduces it to its
 * statistics. The result has an entry for each row of kFigures, in that order, including figures
 * left without statistics.
 */
#include "model/repeat_stats.h"

#include <algorithm>
#include <cmath>

namespace kestrion {

namespace {

struct Figure {
  const char* name;
  std::optional<double> StepMetrics::*value;
};

const Figure kFigures[] = {
    {"riseTime", &StepMetrics::riseTime},
    {"settlingTime", &StepMetrics::settlingTime},
    {"peakTime", &StepMetrics::peakTime},
    {"overshootPercent", &StepMetrics::overshootPercent},
    {"steadyStateError", &StepMetrics::steadyStateError},
    {"iae", &StepMetrics::iae},
    {"ise", &StepMetrics::ise},
    {"itae", &StepMetrics::itae},
};

}  // namespace

std::vector<FigureSpread> repeatSpread(const std::vector<StepMetrics>& runs) {
  std::vector<FigureSpread> out;
  for (const Figure& f : kFigures) {
    FigureSpread s{f.name};
    std::vector<double> v;
    for (const StepMetrics& m : runs)
      if ((m.*f.value)) v.push_back(*(m.*f.value));
    // The empty test matters for zero runs, where the sizes agree but the mean would be 0 / 0.
    if (!v.empty() && v.size() == runs.size()) {
      double sum = 0;
      for (double x : v) sum += x;
      const double mean = sum / static_cast<double>(v.size());
      double squares = 0;
      for (double x : v) squares += (x - mean) * (x - mean);
      s.mean = mean;
      s.std = v.size() > 1 ? std::sqrt(squares / static_cast<double>(v.size() - 1)) : 0.0;
      const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
      s.min = *lo;
      s.max = *hi;
      // A mean of 2.0 allows a range of 0.1, so 0.12 is flagged; with a mean of 0, any spread is.
      s.flagged = *hi - *lo > kRepeatSpreadShare * std::fabs(mean);
    }
    out.push_back(s);
  }
  return out;
}

}  // namespace kestrion
