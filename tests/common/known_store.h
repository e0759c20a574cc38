// The store that the plot's pixel checks draw: three samples at full scale,
// zero volts and the bottom of the ADC range (x 290, 793, 1296; ADC y 91,
// 344, 596; DAC 1 V, 0.5 V, 0 V at y 323, 333, 344; setpoint 5 V at y 239).
#pragma once

#include <vector>

#include "model/board_records.h"

namespace kestrion::test {

inline std::vector<floatMeasData> knownStore() {
  std::vector<floatMeasData> store(3);
  const float adc[] = {12.047059f, 0.0f, -12.041177f};
  const float dac[] = {1.0f, 0.5f, 0.0f};
  for (int i = 0; i < 3; ++i) {
    store[i] = floatMeasData{};
    store[i].iTime = static_cast<float>(i);
    store[i].iAdcVal = adc[i];
    store[i].iDacVal = dac[i];
    store[i].iW = 5.0f;
  }
  return store;
}

}  // namespace kestrion::test
