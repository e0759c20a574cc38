// The board's actuator range: the regulator limits its output to it, and no
// plant behind the board is driven past it.
//
// Contract: a constant.
#pragma once

namespace kestrion {

constexpr double ACTUATOR_LIMIT_V = 12.0;

}  // namespace kestrion
