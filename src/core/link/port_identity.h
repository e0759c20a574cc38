// What a Windows serial port's names say about it: the COM name and the
// description in its friendly name ("USB-SERIAL CH340 (COM5)"), and the
// USB vendor, product and serial number in its device instance ID
// ("USB\VID_2341&PID_0043\85736323838351F0E1A1"). Plain text in, fields
// out, so that the listing's reading is tested on any host.
//
// Contract:
// - Instance IDs: USB\VID_xxxx&PID_xxxx[&MI_nn]\SERIAL and FTDI's
//   FTDIBUS\VID_xxxx+PID_xxxx+SERIALx\nnnn (x the port letter FTDI adds to a
//   one-port chip's serial). A last part with '&' in it is a number that
//   Windows made up for a device without a serial, and is no serial; so is
//   the last part of a composite device's interface (MI_nn). Any case.
// - Friendly names: the last "(COMn)" at the end, n 1..256.
// - Errors: false or an empty string when the text says nothing of it.
// - Threading: none; no state.
#pragma once

#include <cstdint>
#include <string>

namespace kestrion {

struct UsbIdentity {
  uint16_t vendor = 0;
  uint16_t product = 0;
  std::string serialNumber;  // empty when the device has none
};

// The USB identity in a device instance ID; false when it names no USB
// device.
bool usbIdentityOfInstanceId(const std::string& instanceId, UsbIdentity& out);

// "COM5" of "USB-SERIAL CH340 (COM5)"; empty when the name ends in none.
std::string comNameOfFriendlyName(const std::string& friendlyName);

// "USB-SERIAL CH340" of "USB-SERIAL CH340 (COM5)": the friendly name
// without its COM name.
std::string descriptionOfFriendlyName(const std::string& friendlyName);

// Whether `name` is COMn (any case), n 1..256, no leading zero.
bool isComPortName(const std::string& name);

}  // namespace kestrion
