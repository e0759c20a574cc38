// Reading a Windows serial port's instance ID and friendly name, as the
// port listing gets them from SetupAPI.
#include "link/port_identity.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kestrion {
namespace {

struct InstanceCase {
  const char* id;
  bool usb;
  uint16_t vendor, product;
  const char* serial;
};

// Each case by its text, for the test's name and its failures; a list test
// names a value by how it prints.
void PrintTo(const InstanceCase& c, std::ostream* os) {
  *os << '"' << c.id << '"';
}

class InstanceIdTest : public ::testing::TestWithParam<InstanceCase> {};

TEST_P(InstanceIdTest, GivesTheUsbIdentity) {
  const InstanceCase& c = GetParam();
  UsbIdentity got;
  got.serialNumber = "left from before";
  ASSERT_EQ(usbIdentityOfInstanceId(c.id, got), c.usb) << c.id;
  if (!c.usb) {
    EXPECT_EQ(got.serialNumber, "left from before") << "a refused ID changes nothing";
    return;
  }
  EXPECT_EQ(got.vendor, c.vendor) << c.id;
  EXPECT_EQ(got.product, c.product) << c.id;
  EXPECT_EQ(got.serialNumber, c.serial) << c.id;
}

INSTANTIATE_TEST_SUITE_P(
    Ids, InstanceIdTest,
    ::testing::Values(
        // An Arduino's CDC port with its own serial number.
        InstanceCase{"USB\\VID_2341&PID_0043\\85736323838351F0E1A1", true, 0x2341, 0x0043,
                     "85736323838351F0E1A1"},
        // Lower case hex and bus, as some drivers write them.
        InstanceCase{"usb\\vid_10c4&pid_ea60\\0001", true, 0x10c4, 0xea60, "0001"},
        // No serial: Windows makes up a number with '&' in it.
        InstanceCase{"USB\\VID_1A86&PID_7523\\5&2E6B4F5&0&2", true, 0x1a86, 0x7523, ""},
        // One interface of a composite device: its last part is no serial.
        InstanceCase{"USB\\VID_0483&PID_5740&MI_00\\6&1B5D3E2&0&0000", true, 0x0483, 0x5740, ""},
        InstanceCase{"USB\\VID_0483&PID_5740&MI_02\\ABC123", true, 0x0483, 0x5740, ""},
        // FTDI's own bus: the serial, then the port letter.
        InstanceCase{"FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000", true, 0x0403, 0x6001,
                     "A50285BI"},
        InstanceCase{"FTDIBUS\\VID_0403+PID_6015+DN05JQ7H\\0000", true, 0x0403, 0x6015, "DN05JQ7"},
        // Not USB, or not readable as such.
        InstanceCase{"ACPI\\PNP0501\\1", false, 0, 0, ""},
        InstanceCase{"ROOT\\PORTS\\0000", false, 0, 0, ""},
        InstanceCase{"USB\\VID_23&PID_0043\\1", false, 0, 0, ""},
        InstanceCase{"USB\\VID_2341&PID_00G3\\1", false, 0, 0, ""},
        InstanceCase{"USB\\PID_0043&VID_2341\\1", false, 0, 0, ""},
        InstanceCase{"USB\\VID_2341&PID_0043", false, 0, 0, ""},
        InstanceCase{"USB\\VID_2341&PID_0043\\1\\2", false, 0, 0, ""},
        InstanceCase{"", false, 0, 0, ""}));

struct FriendlyCase {
  const char* name;
  const char* com;
  const char* description;
};

void PrintTo(const FriendlyCase& c, std::ostream* os) {
  *os << '"' << c.name << '"';
}

class FriendlyNameTest : public ::testing::TestWithParam<FriendlyCase> {};

TEST_P(FriendlyNameTest, GivesTheComNameAndTheDescription) {
  const FriendlyCase& c = GetParam();
  EXPECT_EQ(comNameOfFriendlyName(c.name), c.com) << c.name;
  EXPECT_EQ(descriptionOfFriendlyName(c.name), c.description) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, FriendlyNameTest,
    ::testing::Values(FriendlyCase{"USB-SERIAL CH340 (COM5)", "COM5", "USB-SERIAL CH340"},
                      FriendlyCase{"Communications Port (COM1)", "COM1", "Communications Port"},
                      FriendlyCase{"Arduino Uno (com12)", "COM12", "Arduino Uno"},
                      FriendlyCase{"Silicon Labs CP210x (Port A) (COM256)", "COM256",
                                   "Silicon Labs CP210x (Port A)"},
                      FriendlyCase{"(COM3)", "COM3", ""},
                      // The name does not end in a COM name.
                      FriendlyCase{"Bluetooth (COM4) link", "", "Bluetooth (COM4) link"},
                      FriendlyCase{"Modem (COM0)", "", "Modem (COM0)"},
                      FriendlyCase{"Modem (COM257)", "", "Modem (COM257)"},
                      FriendlyCase{"Modem (COM05)", "", "Modem (COM05)"},
                      FriendlyCase{"Printer (LPT1)", "", "Printer (LPT1)"},
                      FriendlyCase{"COM7)", "", "COM7)"}, FriendlyCase{"", "", ""}));

TEST(ComPortName, TakesComOneToTwoHundredFiftySixInAnyCase) {
  for (const char* name : {"COM1", "com9", "Com10", "COM256"}) EXPECT_TRUE(isComPortName(name));
  for (const char* name :
       {"COM", "COM0", "COM01", "COM257", "COM1000", "COMX", "LPT1", "COM1 ", "SIM", ""})
    EXPECT_FALSE(isComPortName(name)) << name;
}

}  // namespace
}  // namespace kestrion
