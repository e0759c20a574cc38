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
// - Reads behave as the serial driver's: a read completes on 32 bytes, 20 ms
//   (on the clock, unscaled) after a byte with no further byte, or 420 ms
//   after it was issued. RS232Read on a read that has not completed yet ends
//   it early with the bytes that have arrived.
// - Any name opens the board (the choice of "SIM" is PortByName's). The board
//   keeps running, and keeps its settings, while the port is closed; what it
//   sends then is lost.
#pragma once

#include <cstdint>
#include <memory>

#include "link/serial_port.h"

namespace kestrion::sim {

// Monotonic time in microseconds.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint64_t nowUs() = 0;
};

class Board;
struct BoardOptions;

class SimPort : public SerialPort {
 public:
  // `clock` null: the steady clock. `timeScale` > 1 runs the board faster
  // than real time (for tests and demos).
  explicit SimPort(Clock* clock = nullptr, double timeScale = 1.0);
  SimPort(Clock* clock, double timeScale, const BoardOptions& options);
  ~SimPort() override;

  // The emulated board, to set a fault or look at its settings.
  Board& board();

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
