// The panel's Relay test in the window logic, against the fake
// communication thread of the runner's tests: what it sends, what the
// button and the status line say, a refusal with its reason, and Stop.
#include "ui/relay_action.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "common/fake_form.h"
#include "common/window_doubles.h"
#include "model/relay_analysis.h"
#include "model/settings_fields.h"
#include "ui/window_logic.h"

namespace kestrion {
namespace {

class Relay : public ::testing::Test {
 protected:
  Relay() : logic(form, channel, box, files) {
    logic.onTick(1000);
    logic.onPosted({MSG_PORT_OPENED, 0, 0});
    inForce.iRegul = REGUL_PSD;
    inForce.iW = 5;
    inForce.iTvz = 1.0f / 32;
    inForce.iK = 3;
    inForce.iTi = 0.5f;
    // The board's set, as Load regulator brings it.
    logic.onPosted({MSG_REG_GET, 0, copy(inForce)});
    logic.onPosted({MSG_PROTO_IDLE, 0x10, 0});
  }
  static uintptr_t copy(const regSettings_float& s) {
    auto* block = static_cast<regSettings_float*>(std::malloc(sizeof s));
    *block = s;
    return reinterpret_cast<uintptr_t>(block);
  }
  void acknowledgeWrite() {
    logic.onPosted({MSG_REG_SET, 0, copy(channel.sets.back())});
    logic.onPosted({MSG_PROTO_IDLE, 0x20, 0});
  }
  // A record of `count` samples at rest: no limit cycle in it.
  void flatRecord(unsigned count) {
    auto* block = static_cast<MeasData*>(std::calloc(MEAS_BUFF_LEN, sizeof(MeasData)));
    for (unsigned i = 0; i < count; ++i)
      block[i] = MeasData{2047 + 850, static_cast<uint8_t>(i), 2047, 850, false, true};
    logic.onPosted({MSG_MEAS_HT, reinterpret_cast<uintptr_t>(block), 0});
  }

  test::FakeForm form;
  test::RequestLog channel;
  test::CountingBox box;
  test::NoTemporaryFiles files;
  MainWindowLogic logic;
  regSettings_float inForce{};
};

TEST_F(Relay, SendsTheOnOffSetOfTheCommandLineAndTheButtonStopsIt) {
  logic.OnBtnClick(ID_RELAY_TEST);
  ASSERT_EQ(channel.sets.size(), 1u);
  const regSettings_float& sent = channel.sets[0];
  EXPECT_EQ(sent.iRegul, REGUL_ONOFF);
  EXPECT_EQ(sent.iHyst, relayTestSet(inForce).iHyst);
  EXPECT_EQ(sent.iW, inForce.iW);
  EXPECT_EQ(sent.iTvz, inForce.iTvz);
  EXPECT_EQ(form.texts[ID_RELAY_TEST], "Stop");
  EXPECT_FALSE(form.disabled[ID_RELAY_TEST]);
  EXPECT_TRUE(form.disabled[ID_SET_REGULATOR]);
  acknowledgeWrite();
  ASSERT_EQ(channel.counts, std::vector<unsigned>{kRelayTestSamples});

  logic.OnBtnClick(ID_RELAY_TEST);  // Stop
  ASSERT_EQ(channel.sets.size(), 2u);
  EXPECT_TRUE(sameSettings(channel.sets[1], inForce));
  acknowledgeWrite();
  EXPECT_FALSE(logic.experiment().running());
  EXPECT_EQ(form.texts[ID_RELAY_TEST], "Relay test");
  EXPECT_FALSE(form.disabled[ID_SET_REGULATOR]);
  EXPECT_EQ(form.texts[ID_PANEL_STATUS],
            "Relay test stopped. The set in force is back on the board.");
}

TEST_F(Relay, ARecordWithoutALimitCycleIsRefusedWithTheReason) {
  logic.OnBtnClick(ID_RELAY_TEST);
  acknowledgeWrite();
  flatRecord(kRelayTestSamples);
  ASSERT_EQ(channel.sets.size(), 2u) << "the write-back follows the measurement";
  acknowledgeWrite();
  EXPECT_EQ(form.texts[ID_PANEL_STATUS],
            "Relay test: No limit cycle in 256 samples: raise Tvz or lower the hysteresis. The "
            "set in force is back on the board.");
  // The run is kept like any measurement; Suggest has no relay set to give.
  EXPECT_EQ(logic.panel().runs().runs().size(), 1u);
  form.texts[ID_K] = "3";
  logic.OnBtnClick(ID_SUGGEST);
  EXPECT_EQ(form.texts[ID_K], "3");
}

}  // namespace
}  // namespace kestrion
