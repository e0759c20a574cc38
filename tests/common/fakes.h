// Small test doubles shared by the core's tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "link/codec.h"
#include "link/messages.h"
#include "link/serial_port.h"

namespace kestrion::test {

using Bytes = std::vector<uint8_t>;

// A serial port that records every RS232Write call as one frame and keeps a
// simple open/closed state. Nothing is ever received.
class RecordingPort : public SerialPort {
 public:
  void attach(SerialHost* host) override { host_ = host; }
  int RS232Open(const char* aName) override {
    if (open_) return 1;
    openedNames.push_back(aName != nullptr ? aName : "");
    open_ = true;
    return 0;
  }
  void RS232StartReadEvent() override {}
  int RS232Read() override { return open_ ? 0 : 1; }
  int RS232Write(const unsigned char* lpBuf, unsigned long dwToWrite) override {
    writes.emplace_back(lpBuf, lpBuf + dwToWrite);
    return 0;
  }
  void RS232Close() override { open_ = false; }
  int RS232CheckInit() override { return open_ ? 0 : 1; }
  int RS232SetRateTimeouts() override { return 0; }
  bool readSignalled() override { return false; }
  WaitSource waitSource() override { return {}; }

  SerialHost* host() const { return host_; }

  std::vector<Bytes> writes;             // one entry per RS232Write call
  std::vector<std::string> openedNames;  // one entry per successful open

 private:
  SerialHost* host_ = nullptr;
  bool open_ = false;
};

// One decoded frame as the sink saw it.
struct Frame {
  uint8_t id = 0;
  uint8_t control = 0;
  Bytes payload;
  bool operator==(const Frame& o) const {
    return id == o.id && control == o.control && payload == o.payload;
  }
};

// Records every frame the decoder delivers, copying the payload at once
// (the decoder's buffer is only valid during the call).
class FrameLog : public FrameSink {
 public:
  void frameReceived(uint8_t* buffer, uint8_t control, uint8_t id) override {
    frames.push_back({id, control, Bytes(buffer, buffer + (control & 0x0F))});
  }
  std::vector<Frame> frames;
};

inline void PrintTo(const Frame& f, std::ostream* os) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", f.id);
  *os << "{id " << text;
  std::snprintf(text, sizeof text, "%02X", f.control);
  *os << " control " << text << " payload";
  for (uint8_t b : f.payload) {
    std::snprintf(text, sizeof text, " %02X", b);
    *os << text;
  }
  *os << "}";
}

// A message channel that records what is posted, or refuses every post.
class RecordingChannel : public MessageChannel {
 public:
  explicit RecordingChannel(bool accept = true) : accept_(accept) {}
  bool post(const Message& m) override {
    if (!accept_) return false;
    posted.push_back(m);
    return true;
  }
  std::vector<Message> posted;

 private:
  bool accept_;
};

inline void feed(Min& min, const Bytes& bytes) {
  for (uint8_t b : bytes) min.min_rx_byte(b);
}

}  // namespace kestrion::test
