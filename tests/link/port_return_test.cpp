// When a lost port is offered again: only after its device was seen gone
// and then present, once a loss, and never for a port with no device.
#include "link/port_return.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrion {
namespace {

struct Watch {
  const char* name;
  std::string device;
  std::vector<bool> present;  // one look a second after the loss
  int backAt;                 // the look that says Back; -1 for none
};

void PrintTo(const Watch& w, std::ostream* os) {
  *os << w.name;
}

class PortReturnLooks : public ::testing::TestWithParam<Watch> {};

TEST_P(PortReturnLooks, SaysBackOnceAfterTheDeviceWasGone) {
  const Watch& w = GetParam();
  PortReturn watch;
  watch.portOpened("COM5", w.device);
  EXPECT_EQ(watch.portLost(), !w.device.empty());
  int backAt = -1;
  for (std::size_t i = 0; i < w.present.size(); ++i) {
    if (watch.look(w.present[i]) != PortLook::Back) continue;
    EXPECT_EQ(backAt, -1) << "told twice";
    backAt = static_cast<int>(i);
  }
  EXPECT_EQ(backAt, w.backAt);
  EXPECT_EQ(watch.watching(), w.backAt < 0 && !w.device.empty());
}

const std::string kId = "USB\\VID_1A86&PID_7523\\5&2E6B4F5&0&2";

INSTANTIATE_TEST_SUITE_P(
    Losses, PortReturnLooks,
    ::testing::Values(Watch{"GoneThenBack", kId, {false, false, true, true}, 2},
                      Watch{"NeverGone", kId, {true, true, true}, -1},
                      Watch{"GoneForGood", kId, {false, false, false}, -1},
                      Watch{"BackGoneBack", kId, {true, false, true, false, true}, 2},
                      Watch{"NoDevice", "", {false, true, true}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PortReturn, ALaterLossIsWatchedAgain) {
  PortReturn watch;
  watch.portOpened("COM5", kId);
  ASSERT_TRUE(watch.portLost());
  watch.look(false);
  ASSERT_EQ(watch.look(true), PortLook::Back);
  ASSERT_TRUE(watch.portLost());
  EXPECT_EQ(watch.look(true), PortLook::Waiting) << "present again before it went";
  watch.look(false);
  EXPECT_EQ(watch.look(true), PortLook::Back);
}

TEST(PortReturn, OpeningAnotherPortEndsTheWatch) {
  PortReturn watch;
  watch.portOpened("COM5", kId);
  ASSERT_TRUE(watch.portLost());
  watch.look(false);
  watch.portOpened("SIM", "");
  EXPECT_FALSE(watch.watching());
  EXPECT_EQ(watch.look(true), PortLook::Waiting);
  EXPECT_EQ(watch.typedName(), "SIM");
}

}  // namespace
}  // namespace kestrion
