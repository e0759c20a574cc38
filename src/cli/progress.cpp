/*
 * Draws a text bar of fixed width followed by the sample count.
 */
#include "cli/progress.h"

#include <algorithm>
#include <cstdio>

namespace kestrion::cli {

std::string progressLine(unsigned received, unsigned expected) {
  const unsigned shown = std::min(received, expected);
  // Multiplying before dividing keeps the integer fraction: 100 of 200 gives 100 * 40 / 200 = 20
  // marks. Expecting zero samples shows a full bar.
  const unsigned filled = expected == 0 ? kBarWidth : shown * kBarWidth / expected;
  std::string line = "[";
  line.append(filled, '#');
  line.append(kBarWidth - filled, '-');
  char count[32];
  // The count is not clamped, so 250 of 200 prints as such beside a full bar.
  std::snprintf(count, sizeof count, "] %4u/%u samples", received, expected);
  return line + count;
}

}  // namespace kestrion::cli
