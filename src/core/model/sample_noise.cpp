/*
 * Collects the magnitudes of the second differences at the interior samples and scales their
 * median to volts.
 */
#include "model/sample_noise.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrion {

double outputNoise(const StepSample* x, std::size_t n) {
  if (n < 3) return 0;
  std::vector<double> d;
  d.reserve(n - 2);
  for (std::size_t k = 1; k + 1 < n; ++k)
    d.push_back(std::fabs(x[k + 1].y - 2 * x[k].y + x[k - 1].y));
  // With an even count this is the upper of the two middle values.
  const auto middle = d.begin() + static_cast<std::ptrdiff_t>(d.size() / 2);
  std::nth_element(d.begin(), middle, d.end());
  return 1.4826 * *middle / std::sqrt(6.0);
}

}  // namespace kestrion
