// The soaks' judge of the store must itself catch an altered trace: a store
// built from exactly what the board sent passes, and each kind of damage is
// named.
#include <gtest/gtest.h>

#include "soak_window.h"

namespace kestrion::soak {
namespace {

// The buffer the host fills from the board's first `n` samples, as the
// measurement rules have it.
void received(MeasData* buffer, int n) {
  MeasData last{};
  for (int id = 0; id < n; ++id) {
    const sim::test::Sample& s = boardSamples()[static_cast<size_t>(id)];
    if (s.full) last = MeasData{0, 0, s.dac, static_cast<int16_t>(s.w), false, true};
    buffer[id] = MeasData{s.adc, static_cast<uint8_t>(id), last.iDacVal, last.iW, false, true};
  }
}

TEST(StoreCheck, PassesWhatTheBoardSentAndNamesEveryDamage) {
  const int n = 60;
  ASSERT_GE(boardSamples().size(), 255u);
  MeasurementStore store;
  MeasData buffer[MEAS_BUFF_LEN] = {};
  received(buffer, n);
  store.UiStoMeasData(buffer);
  EXPECT_EQ(storeFault(store), "");

  // A lost sample is no damage: its entry is simply not received.
  buffer[7].iReceived = false;
  store.UiStoMeasData(buffer);
  EXPECT_EQ(storeFault(store), "");

  MeasData altered[MEAS_BUFF_LEN];
  std::copy(buffer, buffer + MEAS_BUFF_LEN, altered);
  altered[20].iAdcVal += 1;
  store.UiStoMeasData(altered);
  EXPECT_EQ(storeFault(store), "sample 20 altered");

  std::copy(buffer, buffer + MEAS_BUFF_LEN, altered);
  altered[n - 1].iDacVal += 1;
  store.UiStoMeasData(altered);
  EXPECT_EQ(storeFault(store), "sample " + std::to_string(n - 1) + " altered");

  std::copy(buffer, buffer + MEAS_BUFF_LEN, altered);
  altered[30].iTime = 29;  // a sample under another's number
  store.UiStoMeasData(altered);
  EXPECT_NE(storeFault(store), "");
}

}  // namespace
}  // namespace kestrion::soak
