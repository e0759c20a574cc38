// `kestrion-cli ports` on Linux: the ports that libserialport finds, with
// their holders, and the running kestrion-board programs.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "cli/ports_command.h"
#include "cli/settings_text.h"
#include "linux/port_list.h"

namespace kestrion::cli {

namespace {

// Prints the ports that listPorts gathers, either as one JSON document built by portJson or as
// text lines that end with useText's wording. A failed listing only adds a warning: whatever was
// gathered is still printed, and the exit code is still kExitOk. hex4 pads with zeros to four
// lower-case digits, so 0x403 reads 0403.
std::string hex4(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

// "free", "held by minicom (4242)", "no access (dialout?)"; "held" alone
// when some processes could not be looked at.
std::string useText(const PortInfo& p) {
  if (p.use == PortUse::NoAccess) return "no access: add yourself to its group (dialout)";
  // A plain "free" is claimed only when the search for holders was complete.
  if (p.use == PortUse::Free) return p.useComplete ? "free" : "free (of the processes seen)";
  std::string text = "held by";
  for (const PortHolder& h : p.holders)
    text += " " + h.program + " (" + std::to_string(h.pid) + ")";
  return p.holders.empty() ? "held" : text;
}

nlohmann::ordered_json portJson(const PortInfo& p) {
  nlohmann::ordered_json holders = nlohmann::ordered_json::array();
  // A braced list of pairs that each begin with a string becomes a JSON object, so each holder is
  // an object, not an array.
  for (const PortHolder& h : p.holders) holders.push_back({{"pid", h.pid}, {"program", h.program}});
  // Empty text means the value is not known and is written as null instead of "".
  const auto orNull = [](const std::string& s) {
    return s.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(s);
  };
  nlohmann::ordered_json j = {{"name", orNull(p.typedName)},
                              {"device", p.device},
                              {"byId", orNull(p.byIdPath)},
                              {"description", orNull(p.description)}};
  // The "usb" key is present either way, as is boardPid below, so a reader finds the same keys in
  // each port's object.
  if (p.usb)
    j["usb"] = {{"vendor", hex4(p.usbVendor)},
                {"product", hex4(p.usbProduct)},
                {"manufacturer", orNull(p.manufacturer)},
                {"productName", orNull(p.product)},
                {"serialNumber", orNull(p.serialNumber)}};
  else
    j["usb"] = nullptr;
  j["board"] = p.board;
  j["boardPid"] = p.board ? nlohmann::ordered_json(p.boardPid) : nlohmann::ordered_json(nullptr);
  j["use"] = portUseName(p.use);
  j["useComplete"] = p.useComplete;
  j["holders"] = holders;
  return j;
}

}  // namespace

int runPorts(std::FILE* out, std::FILE* err, bool json) {
  std::vector<PortInfo> ports;
  // The warning goes to err, so that JSON on out stays parseable.
  if (listPorts(ports) != PortListResult::Ok)
    std::fprintf(err,
                 "kestrion-cli: ports: the system's serial ports cannot be listed; only "
                 "the emulated boards are shown\n");
  if (json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const PortInfo& p : ports) list.push_back(portJson(p));
    // With no ports this still prints a document with an empty "ports" array; the sentence below
    // is for text output only.
    std::fprintf(out, "%s\n", dumpJson({{"ports", list}}).c_str());
  } else if (ports.empty()) {
    std::fprintf(out, "No serial port found, and no kestrion-board running.\n");
  } else {
    for (const PortInfo& p : ports) {
      std::string line = (p.typedName.empty() ? std::string("-") : p.typedName);
      // Pads the name to 8 columns but keeps at least one space: USB0 gets four, and a name of 8
      // characters makes the column 9 wide.
      line.resize(std::max<std::size_t>(line.size() + 1, 8), ' ');
      line += p.device;
      if (p.board) line += "  kestrion-board (" + std::to_string(p.boardPid) + ")";
      if (p.usb) {
        line += "  USB " + hex4(p.usbVendor) + ":" + hex4(p.usbProduct);
        // An empty manufacturer or product is skipped together with its space, so no gap is left
        // in the line.
        for (const std::string* s : {&p.manufacturer, &p.product})
          if (!s->empty()) line += " " + *s;
        if (!p.serialNumber.empty()) line += ", serial " + p.serialNumber;
      } else if (!p.board && !p.description.empty()) {
        line += "  " + p.description;
      }
      line += "  [" + useText(p) + "]";
      std::fprintf(out, "%s\n", line.c_str());
      // The 8 spaces place this path under the device column.
      if (!p.byIdPath.empty()) std::fprintf(out, "        %s\n", p.byIdPath.c_str());
    }
  }
  std::fflush(out);
  return kExitOk;
}

}  // namespace kestrion::cli
