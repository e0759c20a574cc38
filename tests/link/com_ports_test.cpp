// The port box's list from a listing: each port's name and what tells it
// apart, in the listing's order, then SIM.
#include "link/com_ports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrion {
namespace {

// Fills only the three fields that these cases share; usb and usbIdentity keep their defaults
// until a test sets them.
ComPort port(const char* name, const char* description, ComPortUse use) {
  ComPort p;
  p.name = name;
  p.description = description;
  p.use = use;
  return p;
}

TEST(PortChoices, EachPortThenTheEmulatedBoard) {
  ComPort ch340 = port("COM5", "USB-SERIAL CH340", ComPortUse::Held);
  ch340.usb = true;
  // With an empty serial the text stops after the two ids, with no ", serial" part.
  ch340.usbIdentity = {0x1a86, 0x7523, ""};
  ComPort uno = port("COM12", "Arduino Uno", ComPortUse::Free);
  uno.usb = true;
  // Ids print as four lowercase hex digits, so 0x0043 must appear as 0043.
  uno.usbIdentity = {0x2341, 0x0043, "85736323838351F0E1A1"};
  // The ports are in neither numeric nor alphabetical order, so any sorting would fail the name
  // checks.
  const std::vector<PortChoice> choices =
      portChoices({port("COM1", "Communications Port", ComPortUse::Free), ch340, uno,
                   port("COM3", "", ComPortUse::Unknown)});
  // Stops the test on a wrong count, since the loop below indexes both five-entry arrays by
  // choices.size().
  ASSERT_EQ(choices.size(), 5u);
  const char* const names[] = {"COM1", "COM5", "COM12", "COM3", "SIM"};
  const char* const texts[] = {
      "COM1  Communications Port  [free]",
      "COM5  USB-SERIAL CH340  USB 1a86:7523  [held by another program]",
      "COM12  Arduino Uno  USB 2341:0043, serial 85736323838351F0E1A1  [free]",
      "COM3  -  [does not open]",
      "SIM  the built-in emulated board",
  };
  for (std::size_t i = 0; i < choices.size(); ++i) {
    EXPECT_EQ(choices[i].name, names[i]);
    EXPECT_EQ(choices[i].text, texts[i]);
  }
}

TEST(PortChoices, NoPortLeavesTheEmulatedBoard) {
  const std::vector<PortChoice> choices = portChoices({});
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(choices[0].name, "SIM");
}

}  // namespace
}  // namespace kestrion
