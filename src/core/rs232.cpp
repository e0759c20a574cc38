// The frame encoder's transmit staging, and the port chosen by name.
#include "rs232.h"

#include <cctype>

namespace kestrion {

uint8_t TxStaging::min_tx_space() const {
  return static_cast<uint8_t>(33 - RS232PacketLen);
}

void TxStaging::min_enque_byte(unsigned char aByte) {
  if (RS232PacketLen <= 31) RS232Packet[RS232PacketLen++] = aByte;
}

void TxStaging::min_send_frame(unsigned char aByte) {
  if (RS232PacketLen <= 31) {
    RS232Packet[RS232PacketLen++] = aByte;
    if (port_ != nullptr) port_->RS232Write(RS232Packet, RS232PacketLen);
  }
  RS232PacketLen = 0;
}

namespace {

bool isSimName(const char* aName) {
  if (aName == nullptr) return false;
  const char* sim = SIM_PORT_NAME;
  for (; *aName != '\0' && *sim != '\0'; ++aName, ++sim) {
    if (std::toupper(static_cast<unsigned char>(*aName)) != *sim) return false;
  }
  return *aName == '\0' && *sim == '\0';
}

}  // namespace

void PortByName::attach(SerialHost* host) {
  device_.attach(host);
  sim_.attach(host);
}

int PortByName::RS232Open(const char* aName) {
  // While a port is open the choice stays; the open port refuses the open.
  if (current_->RS232CheckInit() == 0) return current_->RS232Open(aName);
  current_ = isSimName(aName) ? &sim_ : &device_;
  return current_->RS232Open(aName);
}

}  // namespace kestrion
