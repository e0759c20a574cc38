// The frame encoder's transmit staging.
#include "link/serial_port.h"

namespace kestrion {

// Builds a frame in a fixed buffer and passes it on in one write. Both appending methods stop at
// 32 bytes, so the buffer's last element stays unused.
uint8_t TxStaging::min_tx_space() const {
  return static_cast<uint8_t>(33 - RS232PacketLen);
}

void TxStaging::min_enque_byte(unsigned char aByte) {
  if (RS232PacketLen <= 31) RS232Packet[RS232PacketLen++] = aByte;
}

void TxStaging::min_send_frame(unsigned char aByte) {
  if (RS232PacketLen <= 31) {
    RS232Packet[RS232PacketLen++] = aByte;
    if (writer_ != nullptr) writer_->RS232Write(RS232Packet, RS232PacketLen);
  }
  RS232PacketLen = 0;
}

}  // namespace kestrion
