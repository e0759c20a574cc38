// The built-in port "SIM": the emulated board behind the serial driver
// interface, in real time. Bytes travel at the line's rate (56000 baud, 8N1:
// 5600 bytes a second) and the board samples at its own period, measured on
// the clock given (a steady clock by default).
//
// Contract:
// - Errors: opening while open fails with 1; nothing else fails.
// - Threading: used by the communication thread only, like any driver.
// - Bytes the host writes reach the board at once; the board's answers are
//   queued and handed on by later reads, never from inside a write.
#pragma once

#include <cstdint>
#include <memory>

#include "rs232.h"

namespace kestrion::sim {

// Monotonic time in microseconds.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint64_t nowUs() = 0;
};

struct BoardOptions;

class SimPort : public SerialPort {
 public:
  // `clock` null: the steady clock. `timeScale` > 1 runs the board faster
  // than real time (for tests and demos).
  explicit SimPort(Clock* clock = nullptr, double timeScale = 1.0);
  ~SimPort() override;

  void attach(SerialHost* host) override;
  int RS232Open(const char* aName) override;
  void RS232StartReadEvent() override;
  int RS232Read() override;
  int RS232Write(const unsigned char* lpBuf, unsigned long dwToWrite) override;
  void RS232Close() override;
  int RS232CheckInit() override;
  int RS232SetRateTimeouts() override;
  bool readSignalled() override;
  WaitSource waitSource() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kestrion::sim
