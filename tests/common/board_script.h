// Test helpers: in-memory byte pipes, a scripted board that speaks the real
// frame codec, and a window channel that records what is posted to it.
//
// A pipe holds what one side wrote until the other side's next read, so no
// decoder is ever fed from inside a write.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "common/fakes.h"
#include "link/codec.h"
#include "link/messages.h"
#include "link/notices.h"
#include "link/serial_port.h"

namespace kestrion::test {

class BytePipe {
 public:
  void write(const uint8_t* bytes, unsigned long n) {
    bytes_.insert(bytes_.end(), bytes, bytes + n);
  }
  // Takes at most `max` of the queued bytes, oldest first.
  Bytes read(std::size_t max = SIZE_MAX) {
    const std::size_t n = std::min(max, bytes_.size());
    Bytes out(bytes_.begin(), bytes_.begin() + n);
    bytes_.erase(bytes_.begin(), bytes_.begin() + n);
    return out;
  }
  bool empty() const { return bytes_.empty(); }

 private:
  std::deque<uint8_t> bytes_;
};

// The writing end of a pipe, as the frame encoder's staging sees a port;
// every write is recorded whole as well.
class PipeWriter : public RecordingPort {
 public:
  explicit PipeWriter(BytePipe& out) : out_(out) {}
  int RS232Write(const unsigned char* lpBuf, unsigned long dwToWrite) override {
    out_.write(lpBuf, dwToWrite);
    return RecordingPort::RS232Write(lpBuf, dwToWrite);
  }

 private:
  BytePipe& out_;
};

// The board's side of the line: it decodes what the host wrote (on step(),
// never inside the host's write) and answers through its own encoder. What it
// answers is up to the test: `respond` is called for every frame it receives.
class ScriptedBoard : public FrameLog {
 public:
  ScriptedBoard(BytePipe& fromHost, BytePipe& toHost)
      : fromHost_(fromHost), writer_(toHost), staging_(&writer_), min_(staging_) {
    min_.setSink(this);
  }

  void send(uint8_t id, uint8_t control, Bytes payload = {}) {
    payload.resize(MIN_MAX_PAYLOAD);
    min_.min_tx_frame(id, payload.data(), control);
  }
  // Decodes every byte the host has written so far.
  void step() {
    for (uint8_t b : fromHost_.read()) min_.min_rx_byte(b);
  }

  // Every frame received is kept in `frames`.
  void frameReceived(uint8_t* buffer, uint8_t control, uint8_t id) override {
    FrameLog::frameReceived(buffer, control, id);
    if (respond) respond(frames.back(), *this);
  }

  std::function<void(const Frame&, ScriptedBoard&)> respond;

 private:
  BytePipe& fromHost_;
  PipeWriter writer_;
  TxStaging staging_;
  Min min_;
};

// ---- A cooperative board ----

// The settings image the cooperative board holds (a PSD set).
inline const Bytes kPsdImage = {0x01, 0x0A, 0xA0, 0x1A, 0x06, 0x00, 0x80,
                                0x02, 0x02, 0x80, 0x04, 0x00, 0x00, 0x02};

// Five bytes of a full sample: three 12-bit values, high bits first.
inline Bytes fullSample(unsigned adc, unsigned dac, int w) {
  const unsigned w12 = static_cast<unsigned>(w) & 0xFFF;
  return {uint8_t(adc >> 4), uint8_t(((adc & 0xF) << 4) | (dac >> 8)), uint8_t(dac & 0xFF),
          uint8_t(w12 >> 4), uint8_t((w12 & 0xF) << 4)};
}

// The board's half of each exchange, as the host expects it: acknowledges
// resets and settings packets, serves kPsdImage, and answers a measurement of
// n samples with full samples i = 0..n-1 (ADC 16 i, DAC 4095 - i, W i - 128)
// and the end marker.
inline void answerAsBoard(const Frame& f, ScriptedBoard& board) {
  if ((f.control & 0xF0) == 0x60) {
    board.send(0, 0x71, {0x60});
  } else if (f.control == 0x10) {
    board.send(0, 0x71, {0x10});
    board.send(1, 0x17, {kPsdImage.begin(), kPsdImage.begin() + 7});
  } else if (f.control == 0x71 && f.id == 1) {
    board.send(2, 0x17, {kPsdImage.begin() + 7, kPsdImage.end()});
  } else if (f.control == 0x27) {
    board.send(f.id, 0x71, {0x20});
  } else if (f.control == 0x31) {
    for (int i = 0; i < f.payload[0]; ++i)
      board.send(uint8_t(i), 0x35, fullSample(i * 16, 4095 - i, i - 128));
    board.send(255, 0x30);
  }
}

// The window's channel: keeps every posted message and frees, at the end,
// the blocks they carry. With `accept` false every post fails.
class WindowChannel : public MessageChannel {
 public:
  ~WindowChannel() {
    for (const Message& m : messages) releasePayload(Direction::ToUi, m);
  }
  bool post(const Message& m) override {
    if (!accept) return false;
    messages.push_back(m);
    if (onPost) onPost(m);
    return true;
  }
  std::vector<unsigned> ids() const {
    std::vector<unsigned> out;
    for (const Message& m : messages) out.push_back(m.id);
    return out;
  }
  // The texts of the MSG_MSGBOX notices, in order.
  std::vector<std::string> notices() const {
    std::vector<std::string> out;
    for (const Message& m : messages)
      if (m.id == MSG_MSGBOX) out.emplace_back(reinterpret_cast<const char*>(m.lParam));
    return out;
  }
  // The codes of the same notices.
  std::vector<Notice> codes() const {
    std::vector<Notice> out;
    for (const Message& m : messages)
      if (m.id == MSG_MSGBOX) out.push_back(noticeCode(m.wParam));
    return out;
  }

  bool accept = true;
  std::vector<Message> messages;
  std::function<void(const Message&)> onPost;
};

// Splits the bytes of one write into the frames it carries, with the real
// decoder.
inline std::vector<Frame> decodeFrames(const Bytes& bytes) {
  FrameLog log;
  TxStaging staging;
  Min min(staging);
  min.setSink(&log);
  feed(min, bytes);
  return log.frames;
}

}  // namespace kestrion::test
