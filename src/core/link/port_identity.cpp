/*
 * Takes Windows instance IDs and friendly names apart by plain string splitting, keeping no state
 * between calls. An instance ID is cut at backslashes into three levels, and the first level
 * selects how the second is split. For friendly names, the description is shortened only when a
 * COM name was accepted at the end, so both results rest on the same check in isComPortName.
 */
#include "link/port_identity.h"

#include <cctype>
#include <vector>

namespace kestrion {

namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::vector<std::string> split(const std::string& text, const std::string& separators) {
  // Starting with one part makes an empty text yield one empty part; adjacent separators yield
  // empty parts too, so they count in the callers' size checks.
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (separators.find(c) != std::string::npos)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

// "VID_2341" with `key` "VID_": the four hex digits as a number.
bool hexField(const std::string& part, const char* key, uint16_t& out) {
  const std::string k = key;
  if (part.size() != k.size() + 4 || part.compare(0, k.size(), k) != 0) return false;
  unsigned value = 0;
  for (std::size_t i = k.size(); i < part.size(); ++i) {
    const char c = part[i];
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    // "2341" builds up as 0x2, 0x23, 0x234, 0x2341; with exactly four digits the value cannot
    // exceed 16 bits.
    value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                   ? c - '0'
                                                   : std::toupper(c) - 'A' + 10);
  }
  out = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

bool usbIdentityOfInstanceId(const std::string& instanceId, UsbIdentity& out) {
  const std::vector<std::string> levels = split(instanceId, "\\");
  if (levels.size() != 3) return false;
  const std::string bus = upper(levels[0]);
  const std::string ids = upper(levels[1]);
  // Filled locally so that `out` stays untouched on every false return.
  UsbIdentity found;
  if (bus == "USB") {
    const std::vector<std::string> fields = split(ids, "&");
    if (fields.size() < 2 || !hexField(fields[0], "VID_", found.vendor) ||
        !hexField(fields[1], "PID_", found.product))
      return false;
    bool interface = false;
    for (std::size_t i = 2; i < fields.size(); ++i)
      if (fields[i].compare(0, 3, "MI_") == 0) interface = true;
    const std::string& last = levels[2];
    if (!interface && !last.empty() && last.find('&') == std::string::npos)
      found.serialNumber = last;
  } else if (bus == "FTDIBUS") {
    // Split from the original text, not from `ids`, so that the serial number keeps its case.
    const std::vector<std::string> fields = split(levels[1], "+");
    if (fields.size() != 3 || !hexField(upper(fields[0]), "VID_", found.vendor) ||
        !hexField(upper(fields[1]), "PID_", found.product))
      return false;
    // The port letter after the chip's serial number.
    const std::string& serial = fields[2];
    if (serial.size() > 1 && std::isalpha(static_cast<unsigned char>(serial.back())))
      found.serialNumber = serial.substr(0, serial.size() - 1);
    else
      found.serialNumber = serial;
  } else {
    return false;
  }
  out = found;
  return true;
}

bool isComPortName(const std::string& name) {
  // The length test runs first, which makes name[3] valid and limits the number to three digits.
  if (name.size() < 4 || name.size() > 6 || upper(name.substr(0, 3)) != "COM" || name[3] == '0')
    return false;
  unsigned n = 0;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    n = n * 10 + static_cast<unsigned>(name[i] - '0');
  }
  return n >= 1 && n <= 256;
}

std::string comNameOfFriendlyName(const std::string& friendlyName) {
  if (friendlyName.empty() || friendlyName.back() != ')') return "";
  const std::size_t open = friendlyName.rfind('(');
  if (open == std::string::npos) return "";
  // The 2 leaves out both parentheses: in "X (COM5)" the size is 8 and `open` is 2, giving 4
  // characters.
  const std::string inside = friendlyName.substr(open + 1, friendlyName.size() - open - 2);
  return isComPortName(inside) ? upper(inside) : "";
}

std::string descriptionOfFriendlyName(const std::string& friendlyName) {
  if (comNameOfFriendlyName(friendlyName).empty()) return friendlyName;
  std::string text = friendlyName.substr(0, friendlyName.rfind('('));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace kestrion
