// The COM ports a Windows listing found, as plain data, and how they read
// for people: one line a port for `kestrion-cli ports` and for the window's
// port box, whose list is the ports, then the built-in emulated board.
//
// Contract:
// - comPortDetails: the description ("-" when there is none), the USB
//   vendor:product and serial number when known, and the use in brackets.
// - portChoices: one choice a port, in the order given, then SIM; a
//   choice's name is what the port box takes, its text what the list shows.
// - Threading: pure functions, any thread.
#pragma once

#include <string>
#include <vector>

#include "link/port_identity.h"

namespace kestrion {

enum class ComPortUse { Free, Held, Missing, Unknown };

struct ComPort {
  std::string name;          // COM5
  std::string friendlyName;  // as the Device Manager shows it
  std::string description;   // the friendly name without "(COM5)"
  std::string instanceId;    // USB\VID_1A86&PID_7523\5&2E6B4F5&0&2
  bool usb = false;
  UsbIdentity usbIdentity;  // when usb
  ComPortUse use = ComPortUse::Unknown;
};

// "free", "held by another program", "gone", "does not open".
const char* comPortUseText(ComPortUse use);
// "USB-SERIAL CH340  USB 1a86:7523, serial 85736  [held by another program]"
std::string comPortDetails(const ComPort& port);

constexpr const char* kSimPortDescription = "the built-in emulated board";

struct PortChoice {
  std::string name;  // COM5, SIM
  std::string text;  // "COM5  USB-SERIAL CH340  USB 1a86:7523  [free]"
};
std::vector<PortChoice> portChoices(const std::vector<ComPort>& ports);

}  // namespace kestrion
