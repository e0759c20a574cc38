// Frame codec: the receive state machine, the stuffing encoder and the
// link's checksum.
#include "link/codec.h"

#include "link/serial_port.h"

namespace kestrion {

namespace {

void checksumInit(uint16_t& s1, uint16_t& s2) {
  s1 = 0xFF;
  s2 = 0xFF;
}

// No reduction between bytes: at most 17 bytes are summed, so neither sum
// can overflow 16 bits.
void checksumStep(uint16_t& s1, uint16_t& s2, uint8_t byte) {
  s1 = static_cast<uint16_t>(s1 + byte);
  s2 = static_cast<uint16_t>(s2 + s1);
}

// A single fold, and the halves combined with OR: a folded s1 of 0x100 or
// more lands in bit 8, and s2's bits above 7 fall off. The board does the
// same, so this must not be "corrected" into textbook Fletcher-16.
uint16_t checksumFinalize(uint16_t& s1, uint16_t& s2) {
  s1 = static_cast<uint16_t>((s1 & 0xFF) + (s1 >> 8));
  s2 = static_cast<uint16_t>((s2 & 0xFF) + (s2 >> 8));
  return static_cast<uint16_t>((s2 << 8) | s1);
}

}  // namespace

void Min::fletcher16_tx_init() {
  checksumInit(tx_sum1, tx_sum2);
}
void Min::fletcher16_tx_step(uint8_t byte) {
  checksumStep(tx_sum1, tx_sum2, byte);
}
uint16_t Min::fletcher16_tx_finalize() {
  return checksumFinalize(tx_sum1, tx_sum2);
}
void Min::fletcher16_rx_init() {
  checksumInit(rx_sum1, rx_sum2);
}
void Min::fletcher16_rx_step(uint8_t byte) {
  checksumStep(rx_sum1, rx_sum2, byte);
}
uint16_t Min::fletcher16_rx_finalize() {
  return checksumFinalize(rx_sum1, rx_sum2);
}

uint16_t minChecksum(const uint8_t* bytes, int n) {
  uint16_t s1, s2;
  checksumInit(s1, s2);
  for (int i = 0; i < n; ++i) checksumStep(s1, s2, bytes[i]);
  return checksumFinalize(s1, s2);
}

void Min::min_rx_byte(uint8_t byte) {
  // After two 0xAA the next byte decides alone: a header, a stuff byte, or a
  // framing error. A header restarts reception from any state.
  if (rx_header_bytes_seen == 2) {
    rx_header_bytes_seen = 0;
    if (byte == MIN_HEADER_BYTE) {
      rx_frame_state = RX_GET_ID;
    } else if (byte != MIN_STUFF_BYTE) {
      rx_frame_state = RX_HUNT;
    }
    return;
  }
  rx_header_bytes_seen = byte == MIN_HEADER_BYTE ? rx_header_bytes_seen + 1 : 0;

  switch (rx_frame_state) {
    case RX_GET_ID:
      rx_frame_id = byte;
      rx_payload_bytes = 0;
      fletcher16_rx_init();
      fletcher16_rx_step(byte);
      rx_frame_state = RX_GET_CONTROL;
      break;
    case RX_GET_CONTROL:
      rx_frame_length = byte & 0x0F;
      rx_control = byte;
      fletcher16_rx_step(byte);
      rx_frame_state = rx_frame_length != 0 ? RX_GET_PAYLOAD : RX_GET_SUM_HI;
      break;
    case RX_GET_PAYLOAD:
      rx_frame_buf[rx_payload_bytes++] = byte;
      fletcher16_rx_step(byte);
      if (--rx_frame_length == 0) rx_frame_state = RX_GET_SUM_HI;
      break;
    case RX_GET_SUM_HI:
      rx_frame_checksum = static_cast<uint16_t>(byte << 8);
      rx_frame_state = RX_GET_SUM_LO;
      break;
    case RX_GET_SUM_LO:
      rx_frame_checksum |= byte;
      if (rx_frame_checksum == fletcher16_rx_finalize()) {
        rx_frame_state = RX_GET_END;
      } else {
        ++rx_checksum_failures;
        rx_frame_state = RX_HUNT;
      }
      break;
    case RX_GET_END:
      if (byte == MIN_END_BYTE && sink_ != nullptr) {
        sink_->frameReceived(rx_frame_buf, rx_control, rx_frame_id);
      }
      rx_frame_state = RX_HUNT;
      break;
    default:  // RX_HUNT: everything but a header is ignored
      break;
  }
}

void Min::stuffed_tx_byte(uint8_t byte) {
  staging_.min_enque_byte(byte);
  fletcher16_tx_step(byte);
  if (byte != MIN_HEADER_BYTE) {
    tx_header_byte_countdown = 2;
  } else if (--tx_header_byte_countdown == 0) {
    staging_.min_enque_byte(MIN_STUFF_BYTE);
    tx_header_byte_countdown = 2;
  }
}

void Min::min_tx_frame(uint8_t id, const uint8_t* payload, uint8_t control) {
  const int length = control & 0x0F;
  // Only an empty staging buffer takes a frame; a frame that does not fit is
  // dropped whole rather than interleaved with the staged one.
  if (staging_.min_tx_space() <= 32) return;

  tx_header_byte_countdown = 2;
  fletcher16_tx_init();
  for (int i = 0; i < 3; ++i) staging_.min_enque_byte(MIN_HEADER_BYTE);

  stuffed_tx_byte(id);
  stuffed_tx_byte(control);
  for (int i = 0; i < length; ++i) stuffed_tx_byte(payload[i]);

  const uint16_t checksum = fletcher16_tx_finalize();
  stuffed_tx_byte(static_cast<uint8_t>(checksum >> 8));
  stuffed_tx_byte(static_cast<uint8_t>(checksum & 0xFF));
  staging_.min_send_frame(MIN_END_BYTE);
}

}  // namespace kestrion
