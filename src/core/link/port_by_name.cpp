// The port chosen by the name the user typed.
#include "link/port_by_name.h"

#include <cctype>

namespace kestrion {

bool isSimPortName(const char* aName) {
  if (aName == nullptr) return false;
  const char* sim = SIM_PORT_NAME;
  for (; *aName != '\0' && *sim != '\0'; ++aName, ++sim) {
    if (std::toupper(static_cast<unsigned char>(*aName)) != *sim) return false;
  }
  return *aName == '\0' && *sim == '\0';
}

void PortByName::attach(SerialHost* host) {
  device_.attach(host);
  sim_.attach(host);
}

int PortByName::RS232Open(const char* aName) {
  // While a port is open the choice stays; the open port refuses the open.
  if (current_->RS232CheckInit() == 0) return current_->RS232Open(aName);
  current_ = isSimPortName(aName) ? &sim_ : &device_;
  return current_->RS232Open(aName);
}

}  // namespace kestrion
