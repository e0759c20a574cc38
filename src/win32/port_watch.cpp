/*
 * Ties the opened port's name to its device's instance ID, then looks for that ID in fresh
 * listings and returns the name it has there.
 */
#include "win32/port_watch.h"

#include <vector>

namespace kestrion {

namespace {

// Port names ignore case on Windows: a typed com3 matches a listed COM3.
bool sameName(const std::string& a, const std::string& b) {
  return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

}  // namespace

void PortWatch::portOpened(const std::string& typedName) {
  std::vector<ComPort> ports;
  source_(ports);
  std::string device;
  for (const ComPort& port : ports)
    if (sameName(port.name, typedName)) device = port.instanceId;
  return_.portOpened(typedName, device);
}

std::string PortWatch::look() {
  if (!return_.watching()) return {};
  std::vector<ComPort> ports;
  source_(ports);
  const ComPort* found = nullptr;
  for (const ComPort& port : ports)
    if (port.instanceId == return_.device()) found = &port;
  if (return_.look(found != nullptr) != PortLook::Back) return {};
  return found->name;
}

}  // namespace kestrion
