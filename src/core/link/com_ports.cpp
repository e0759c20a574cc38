/*
 * Builds display text from already listed ports without opening any: portChoices makes each line
 * from comPortDetails, which draws on hex4 and comPortUseText.
 */
#include "link/com_ports.h"

#include <cstdio>

namespace kestrion {

namespace {

// Pads with zeros to four lowercase digits, so 0x5 gives "0005".
std::string hex4(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

}  // namespace

const char* comPortUseText(ComPortUse use) {
  switch (use) {
    case ComPortUse::Free:
      return "free";
    case ComPortUse::Held:
      return "held by another program";
    case ComPortUse::Missing:
      return "gone";
    case ComPortUse::Unknown:
      // Leaves the switch for the final return, which also catches values outside the enum, so the
      // result is never null.
      break;
  }
  return "does not open";
}

std::string comPortDetails(const ComPort& port) {
  std::string text = port.description.empty() ? std::string("-") : port.description;
  if (port.usb) {
    text += "  USB " + hex4(port.usbIdentity.vendor) + ":" + hex4(port.usbIdentity.product);
    if (!port.usbIdentity.serialNumber.empty()) text += ", serial " + port.usbIdentity.serialNumber;
  }
  return text + "  [" + comPortUseText(port.use) + "]";
}

std::vector<PortChoice> portChoices(const std::vector<ComPort>& ports) {
  std::vector<PortChoice> choices;
  for (const ComPort& port : ports)
    choices.push_back({port.name, port.name + "  " + comPortDetails(port)});
  // Added unconditionally, so an empty port list still yields one choice.
  choices.push_back({"SIM", std::string("SIM  ") + kSimPortDescription});
  return choices;
}

}  // namespace kestrion
