// A frame writer that is only a sink: the frame encoder's staging writes each
// whole frame into it, and the tap hands the frame to a callback. It lets the
// emulated board use the project's own encoder for its answers.
//
// Contract: a write always succeeds and reaches the sink before it returns,
// on the writer's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "link/serial_port.h"

namespace kestrion::sim {

class FrameTap final : public FrameWriter {
 public:
  using Sink = std::function<void(const uint8_t* frame, size_t length)>;
  explicit FrameTap(Sink sink) : sink_(std::move(sink)) {}

  int RS232Write(const unsigned char* lpBuf, unsigned long dwToWrite) override {
    sink_(lpBuf, dwToWrite);
    return 0;
  }

 private:
  Sink sink_;
};

}  // namespace kestrion::sim
