// The COM ports that Windows knows, from SetupAPI (the Ports class, devices
// present): each one's COM name, friendly name, device instance ID and,
// for a USB device, its vendor, product and serial number
// (link/port_identity.h), and whether another program holds it.
//
// Contract:
// - listComPorts: false when SetupAPI cannot list (the list is then
//   empty); printer ports of the class are left out. Sorted by COM number.
// - comPortUse: opens the port without sharing and closes it at once,
//   without touching its line settings; Held when the open is refused as
//   access denied, Missing when there is no such port.
// - Threading: any thread; no state.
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

bool listComPorts(std::vector<ComPort>& out);
ComPortUse comPortUse(const std::string& name);

}  // namespace kestrion
