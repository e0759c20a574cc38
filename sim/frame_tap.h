// A serial port that is only a sink: the frame encoder's staging writes each
// whole frame into it, and the tap hands the frame to a callback. It lets the
// emulated board use the project's own encoder for its answers.
//
// Contract: a write always succeeds and reaches the sink before it returns,
// on the writer's thread; open and read fail with 1, the rest does nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "rs232.h"

namespace kestrion::sim {

class FrameTap final : public SerialPort {
 public:
  using Sink = std::function<void(const uint8_t* frame, size_t length)>;
  explicit FrameTap(Sink sink) : sink_(std::move(sink)) {}

  int RS232Write(const unsigned char* lpBuf, unsigned long dwToWrite) override {
    sink_(lpBuf, dwToWrite);
    return 0;
  }

  // The rest of the port has nothing to do: the tap is always open and
  // never reads.
  void attach(SerialHost*) override {}
  int RS232Open(const char*) override { return 1; }
  void RS232StartReadEvent() override {}
  int RS232Read() override { return 1; }
  void RS232Close() override {}
  int RS232CheckInit() override { return 0; }
  int RS232SetRateTimeouts() override { return 0; }
  bool readSignalled() override { return false; }
  WaitSource waitSource() override { return {}; }

 private:
  Sink sink_;
};

}  // namespace kestrion::sim
