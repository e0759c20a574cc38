// The measurement's progress bar, as one line of text for standard error.
//
// Contract: no state and no errors; any thread.
#pragma once

#include <string>

namespace kestrion::cli {

// "[##########----------]  100/200 samples": the bar is kBarWidth wide and
// full once `received` reaches `expected` (more than expected stays full).
std::string progressLine(unsigned received, unsigned expected);

constexpr unsigned kBarWidth = 40;

}  // namespace kestrion::cli
