// `kestrion-cli ports` on Windows: the COM ports that SetupAPI lists, and
// the built-in emulated board, in the same shape as on Linux.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "cli/ports_command.h"
#include "cli/settings_text.h"
#include "win32/port_list.h"

namespace kestrion::cli {

namespace {

// Pads with zeros to four lower-case digits, so 0x1a gives "001a". A 16-bit value never needs more
// than four, which the buffer holds with its terminator.
std::string hex4(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

const char* useName(ComPortUse use) {
  switch (use) {
    case ComPortUse::Free:
      return "free";
    case ComPortUse::Held:
      return "held";
    case ComPortUse::Missing:
      return "missing";
    // Unknown leaves the switch to share the final return with a value outside the enumeration, so
    // the result is never null.
    case ComPortUse::Unknown:
      break;
  }
  return "unknown";
}

// An empty string becomes JSON null, so a reader can tell a missing detail from a text.
nlohmann::ordered_json orNull(const std::string& s) {
  return s.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(s);
}

nlohmann::ordered_json portJson(const ComPort& p) {
  nlohmann::ordered_json j = {{"name", p.name},
                              {"device", "\\\\.\\" + p.name},
                              {"byId", nullptr},
                              {"description", orNull(p.description)},
                              {"friendlyName", orNull(p.friendlyName)},
                              {"instanceId", orNull(p.instanceId)}};
  // The "usb" key is present either way, as an object or as null.
  if (p.usb)
    j["usb"] = {{"vendor", hex4(p.usbIdentity.vendor)},
                {"product", hex4(p.usbIdentity.product)},
                {"manufacturer", nullptr},
                {"productName", nullptr},
                {"serialNumber", orNull(p.usbIdentity.serialNumber)}};
  else
    j["usb"] = nullptr;
  j["board"] = false;
  j["boardPid"] = nullptr;
  j["use"] = useName(p.use);
  j["useComplete"] = true;
  // Set explicitly to an array, since a default-constructed value would print as null.
  j["holders"] = nlohmann::ordered_json::array();
  return j;
}

}  // namespace

int runPorts(std::FILE* out, std::FILE* err, bool json) {
  std::vector<ComPort> ports;
  // A failed listing is no fatal error: the notice goes to err, so JSON on out stays parseable,
  // and the exit code is still kExitOk.
  if (!listComPorts(ports))
    std::fprintf(err,
                 "kestrion-cli: ports: the system's serial ports cannot be listed; only "
                 "the emulated board is shown\n");
  if (json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ComPort& p : ports) list.push_back(portJson(p));
    // Keep these keys and their order in step with portJson.
    list.push_back({{"name", "SIM"},
                    {"device", "SIM"},
                    {"byId", nullptr},
                    {"description", kSimPortDescription},
                    {"friendlyName", nullptr},
                    {"instanceId", nullptr},
                    {"usb", nullptr},
                    {"board", true},
                    {"boardPid", nullptr},
                    {"use", "free"},
                    {"useComplete", true},
                    {"holders", nlohmann::ordered_json::array()}});
    std::fprintf(out, "%s\n", dumpJson({{"ports", list}}).c_str());
  } else {
    if (ports.empty()) std::fprintf(out, "No COM port found.\n");
    for (const ComPort& p : ports) {
      std::string line = p.name;
      // Pads to column 8 but leaves at least one space: "COM3" grows to max(5, 8) = 8 characters,
      // an eight-character name to 9.
      line.resize(std::max<std::size_t>(line.size() + 1, 8), ' ');
      line += comPortDetails(p);
      std::fprintf(out, "%s\n", line.c_str());
      if (!p.instanceId.empty()) std::fprintf(out, "        %s\n", p.instanceId.c_str());
    }
    // "SIM" and five spaces fill the same eight columns.
    std::fprintf(out, "SIM     %s\n", kSimPortDescription);
  }
  std::fflush(out);
  return kExitOk;
}

}  // namespace kestrion::cli
