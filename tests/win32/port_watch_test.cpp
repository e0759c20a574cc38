// The lost port's watch on Win32, over a listing that changes: the device
// is followed by its instance ID, so an adapter plugged in again under a
// new COM number is offered under that number; a port the listing does not
// know, or SIM, is not watched.
#include "win32/port_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrion {
namespace {

ComPort adapter(const char* name) {
  ComPort p;
  p.name = name;
  p.instanceId = "USB\\VID_1A86&PID_7523\\5&2E6B4F5&0&2";
  return p;
}

ComPort builtIn() {
  ComPort p;
  p.name = "COM1";
  p.instanceId = "ACPI\\PNP0501\\0";
  return p;
}

class PortWatchTest : public ::testing::Test {
 protected:
  std::vector<ComPort> listed;
  PortWatch watch{[this](std::vector<ComPort>& out) {
    out = listed;
    return true;
  }};
};

TEST_F(PortWatchTest, TheAdapterComesBackUnderItsNewNumber) {
  listed = {builtIn(), adapter("COM5")};
  watch.portOpened("com5");  // as typed
  ASSERT_TRUE(watch.portLost());
  EXPECT_EQ(watch.look(), "") << "still listed: not yet gone";
  listed = {builtIn()};
  EXPECT_EQ(watch.look(), "");
  listed = {builtIn(), adapter("COM9")};
  EXPECT_EQ(watch.look(), "COM9");
  EXPECT_EQ(watch.look(), "") << "offered once";
}

TEST_F(PortWatchTest, APortTheListingDoesNotKnowIsNotWatched) {
  listed = {builtIn()};
  watch.portOpened("COM7");
  EXPECT_FALSE(watch.portLost());
  watch.portOpened("SIM");
  EXPECT_FALSE(watch.portLost());
}

TEST_F(PortWatchTest, AnotherDeviceAtTheSameNumberIsNotTheOneLost) {
  listed = {adapter("COM5")};
  watch.portOpened("COM5");
  ASSERT_TRUE(watch.portLost());
  listed = {};
  EXPECT_EQ(watch.look(), "");
  ComPort other = adapter("COM5");
  other.instanceId = "FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000";
  listed = {other};
  EXPECT_EQ(watch.look(), "");
}

}  // namespace
}  // namespace kestrion
