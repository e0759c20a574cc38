// The COM ports that Windows knows, from SetupAPI (the Ports class, devices
// present): each one's COM name, friendly name, device instance ID and,
// for a USB device, its vendor, product and serial number
// (link/port_identity.h), and whether another program holds it
// (link/com_ports.h holds the data).
//
// Contract:
// - listComPorts: false when SetupAPI cannot list (the list is then
//   empty); printer ports of the class are left out. Sorted by COM number.
//   Without `withUse` no port is opened, and each one's use is Unknown.
// - comPortUse: opens the port without sharing and closes it at once,
//   without touching its line settings; Held when the open is refused as
//   access denied, Missing when there is no such port.
// - Threading: any thread; no state.
#pragma once

#include <string>
#include <vector>

#include "link/com_ports.h"

namespace kestrion {

bool listComPorts(std::vector<ComPort>& out, bool withUse = true);
ComPortUse comPortUse(const std::string& name);

}  // namespace kestrion
