// A sample buffer as the board streams it after an actuator step of `volts`
// into `plant` from rest, sampled every `period` seconds: U steps at sample
// 1, W is `volts` too, Y is the plant's output in ADC counts around
// mid-scale (170 a volt).
// The caller posts it (MSG_MEAS_HT), which hands it over; likewise below.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "model/board_records.h"
#include "model/lag_model.h"

namespace kestrion::test {

inline MeasData* plantStepBuffer(const LagModel& plant, double period, unsigned count,
                                 double volts = 2.0) {
  LagModelSimulator sim(plant, period, 0.0);
  auto* buffer = static_cast<MeasData*>(std::calloc(MEAS_BUFF_LEN, sizeof(MeasData)));
  const auto step = static_cast<uint16_t>(std::lround(170 * volts));
  for (unsigned k = 0; k < count; ++k) {
    const uint16_t u = k == 0 ? 2047 : static_cast<uint16_t>(2047 + step);
    buffer[k] = MeasData{static_cast<uint16_t>(std::lround(2047 + 170 * sim.output())),
                         static_cast<uint8_t>(k),
                         u,
                         static_cast<int16_t>(step),
                         false,
                         true};
    sim.step((u - 2047) / 170.0);
  }
  return buffer;
}

// The buffer of an ON-OFF run on `plant`: U switches between 0 and `high`
// volts where Y leaves W ± `hysteresis`, the relay experiment's limit cycle,
// recorded once the first swing from rest has died out.
inline MeasData* relayCycleBuffer(const LagModel& plant, double period, unsigned count,
                                  double w = 2.0, double high = 10.0, double hysteresis = 0.05) {
  LagModelSimulator sim(plant, period, 0.0);
  auto* buffer = static_cast<MeasData*>(std::calloc(MEAS_BUFF_LEN, sizeof(MeasData)));
  double u = high;
  constexpr unsigned kSettle = 60;
  for (unsigned k = 0; k < kSettle + count; ++k) {
    const double y = sim.output();
    if (y > w + hysteresis) u = 0;
    if (y < w - hysteresis) u = high;
    if (k < kSettle) {
      sim.step(u);
      continue;
    }
    buffer[k - kSettle] = MeasData{static_cast<uint16_t>(std::lround(2047 + 170 * y)),
                                   static_cast<uint8_t>(k - kSettle),
                                   static_cast<uint16_t>(std::lround(2047 + 170 * u)),
                                   static_cast<int16_t>(std::lround(170 * w)),
                                   false,
                                   true};
    sim.step(u);
  }
  return buffer;
}

}  // namespace kestrion::test
