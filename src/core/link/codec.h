// Frame codec of the serial link.
//
// A frame on the wire: AA AA AA, id, control, payload (control & 0x0F bytes,
// at most 15), checksum (high byte first), 55. After two consecutive AA bytes
// inside a frame the sender inserts a 55 that carries no data, so three AA in
// a row only ever mark a header.
//
// Contract:
// - Errors: none are reported. A frame that fails its checksum or end byte is
//   dropped and the receiver hunts for the next header; a frame that cannot be
//   staged is dropped whole.
// - Threading: one instance per communication stack, used by one thread only.
//   A frame handler may send frames (the sender's state is separate from the
//   receiver's) but must not feed bytes back into min_rx_byte.
// - Memory: fixed buffers only; no heap.
// - Names: Min and its members (min_rx_byte, min_tx_frame, the fletcher16_*
//   steps, the rx_* and tx_* fields), the RX_* receive states and the MIN_*
//   bytes keep the names of the board's frame layer, as its firmware and
//   its documentation spell them, so that the two sides read alike;
//   FrameSink, TxStaging and minChecksum are this program's.
#pragma once

#include <cstdint>

namespace kestrion {

class TxStaging;

// Receives every valid frame. The first (control & 0x0F) bytes of `buffer`
// are the payload; they stay valid only until the next byte is decoded. The
// board protocol implements it and switches its hook min_frame_received
// between its handlers.
class FrameSink {
 public:
  virtual void frameReceived(uint8_t* buffer, uint8_t control, uint8_t id) = 0;

 protected:
  ~FrameSink() = default;
};

// Receive states, the values of Min::rx_frame_state.
enum : uint8_t {
  RX_HUNT = 0,
  RX_GET_ID = 1,
  RX_GET_CONTROL = 2,
  RX_GET_PAYLOAD = 3,
  RX_GET_SUM_HI = 4,
  RX_GET_SUM_LO = 5,
  RX_GET_END = 6,
};

constexpr uint8_t MIN_HEADER_BYTE = 0xAA;
constexpr uint8_t MIN_STUFF_BYTE = 0x55;
constexpr uint8_t MIN_END_BYTE = 0x55;
constexpr int MIN_MAX_PAYLOAD = 15;

class Min {
 public:
  // Frames are staged in `staging`, which hands each whole frame to the port.
  explicit Min(TxStaging& staging) : staging_(staging) {}

  // Where decoded frames go; null drops them.
  void setSink(FrameSink* sink) { sink_ = sink; }

  // Feeds one received byte; a completed valid frame reaches the sink before
  // this returns.
  void min_rx_byte(uint8_t byte);

  // Builds one frame of (control & 0x0F) payload bytes and writes it in one
  // call. `payload` may be null when that length is 0.
  void min_tx_frame(uint8_t id, const uint8_t* payload, uint8_t control);

  // Checksum halves. The sums are 16-bit and unreduced between bytes; the
  // finalize step folds each sum once and ORs the halves together, exactly as
  // the board computes it (which differs from textbook Fletcher-16 for some
  // inputs).
  void fletcher16_tx_init();
  void fletcher16_tx_step(uint8_t byte);
  uint16_t fletcher16_tx_finalize();
  void fletcher16_rx_init();
  void fletcher16_rx_step(uint8_t byte);
  uint16_t fletcher16_rx_finalize();

  // Receiver state; all zero at start.
  uint8_t rx_frame_state = RX_HUNT;
  uint8_t rx_header_bytes_seen = 0;
  uint8_t rx_frame_id = 0;
  uint8_t rx_control = 0;
  uint8_t rx_frame_length = 0;
  uint8_t rx_payload_bytes = 0;
  uint8_t rx_frame_buf[MIN_MAX_PAYLOAD] = {};
  uint16_t rx_frame_checksum = 0;
  uint16_t rx_sum1 = 0;
  uint16_t rx_sum2 = 0;
  // Frames dropped for a bad checksum since the start, so that a caller can
  // tell a corrupted answer from none.
  unsigned rx_checksum_failures = 0;

  // Sender state; every frame starts it afresh.
  uint16_t tx_sum1 = 0;
  uint16_t tx_sum2 = 0;
  uint8_t tx_header_byte_countdown = 2;

 private:
  void stuffed_tx_byte(uint8_t byte);

  TxStaging& staging_;
  FrameSink* sink_ = nullptr;
};

// The checksum of `n` bytes as the link computes it (the same steps as the
// fletcher16_* members, for callers that hold a whole buffer).
uint16_t minChecksum(const uint8_t* bytes, int n);

}  // namespace kestrion
