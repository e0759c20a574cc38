// Choosing the port by name: "SIM" in any case is the emulated board, every
// other name the device, decided at each open while no port is open.
#include "link/port_by_name.h"

#include <gtest/gtest.h>

#include "common/fakes.h"

namespace kestrion {
namespace {

using test::RecordingPort;

// `port` is initialised from the two fakes, so they are declared ahead of it: members are built in
// declaration order.
struct Ports {
  RecordingPort device;
  RecordingPort sim;
  PortByName port{device, sim};
};

TEST(PortByName, SimInAnyCaseGoesToTheSimulator) {
  for (const char* name : {"SIM", "sim", "Sim", "sIm"}) {
    // A new set for each name: a second open without a close in between returns 1, so a shared set
    // would fail on the second name.
    Ports p;
    EXPECT_EQ(p.port.RS232Open(name), 0) << name;
    EXPECT_EQ(p.sim.openedNames.size(), 1u) << name;
    EXPECT_TRUE(p.device.openedNames.empty()) << name;
  }
}

TEST(PortByName, OtherNamesGoToTheDevice) {
  // "SI" is a prefix of SIM, "SIMX" starts with it and "XSIM" ends with it, so a prefix or
  // substring match would send one of them to the wrong fake.
  for (const char* name : {"COM3", "SI", "SIMX", "XSIM", "", "/dev/ttyUSB0"}) {
    Ports p;
    EXPECT_EQ(p.port.RS232Open(name), 0) << name;
    EXPECT_EQ(p.device.openedNames.size(), 1u) << name;
    EXPECT_TRUE(p.sim.openedNames.empty()) << name;
  }
}

TEST(PortByName, EveryCallGoesToTheChosenPort) {
  Ports p;
  p.port.RS232Open("sim");
  const unsigned char bytes[] = {1, 2, 3};
  p.port.RS232Write(bytes, 3);
  EXPECT_EQ(p.sim.writes.size(), 1u);
  EXPECT_TRUE(p.device.writes.empty());
  EXPECT_EQ(p.port.RS232CheckInit(), 0);
  p.port.RS232Close();
  // Asked of the fake directly: 1 means not open, which shows that the close got through to it.
  EXPECT_EQ(p.sim.RS232CheckInit(), 1);
}

TEST(PortByName, OpenWhileOpenFailsAndKeepsTheChoice) {
  Ports p;
  ASSERT_EQ(p.port.RS232Open("SIM"), 0);
  EXPECT_EQ(p.port.RS232Open("COM1"), 1);
  EXPECT_TRUE(p.device.openedNames.empty());
  const unsigned char byte = 7;
  p.port.RS232Write(&byte, 1);
  EXPECT_EQ(p.sim.writes.size(), 1u);
}

TEST(PortByName, ChoiceIsMadeAgainAfterClose) {
  Ports p;
  p.port.RS232Open("SIM");
  p.port.RS232Close();
  ASSERT_EQ(p.port.RS232Open("COM1"), 0);
  EXPECT_EQ(p.device.openedNames, std::vector<std::string>{"COM1"});
  EXPECT_EQ(p.port.RS232CheckInit(), 0);
  EXPECT_EQ(p.sim.RS232CheckInit(), 1);
}

TEST(PortByName, AttachReachesBothPorts) {
  struct NullHost : SerialHost {
    void min_rx_byte(uint8_t) override {}
    void notify(const char*) override {}
    void readFailed() override {}
  } host;
  Ports p;
  // Nothing has been opened yet, so there is no chosen port to forward to; both fakes must still
  // learn the host.
  p.port.attach(&host);
  EXPECT_EQ(p.device.host(), &host);
  EXPECT_EQ(p.sim.host(), &host);
}

}  // namespace
}  // namespace kestrion
