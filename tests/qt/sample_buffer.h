// A measurement's sample buffer as the communication thread posts it, for
// tests that feed the window.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "link/messages.h"
#include "model/board_records.h"

namespace kestrion::test {

// A heap buffer holding its first `count` samples: a rising output under a
// setpoint, so every trace has steps. The window's handler frees it.
inline Message sampleBuffer(int count) {
  auto* block = static_cast<MeasData*>(std::calloc(MEAS_BUFF_LEN, sizeof(MeasData)));
  for (int i = 0; i < count; ++i)
    block[i] = MeasData{static_cast<uint16_t>(2047 + 4 * i),
                        static_cast<uint8_t>(i),
                        static_cast<uint16_t>(3000 - 3 * i),
                        850,
                        false,
                        true};
  return Message{MSG_MEAS_HT, reinterpret_cast<uintptr_t>(block), 0};
}

}  // namespace kestrion::test
