// The serial driver on a POSIX tty.
//
// The device is opened non-blocking and the read timing is kept here, so a
// read behaves as the board's line needs: it is issued at a moment, collects
// up to 32 bytes, and completes on the 32nd byte, 20 ms after a byte with no
// further byte, or 420 ms after it was issued (then possibly with 0 bytes).
// The communication thread polls waitSource().handle, sleeps at most
// dueInMs, and asks readSignalled(), which drains what has arrived. Only a
// read on a quiet line waits on the descriptor, for its first byte; after
// that the line is drained once a gap (20 ms), and bytes count from the
// drain that finds them. So a read ends 20 to 40 ms after its last byte, on
// the drain that finds it full, or 420 ms after it was issued, and the
// thread wakes about once a gap while a board streams, not once a byte.
//
// A hang-up (the pseudo-terminal's other end closed, a USB adapter pulled)
// completes the pending read as a failure: RS232Read returns 1, the host
// hears readFailed(), and no further read is issued.
//
// Contract:
// - Errors: functions return 0/1 as SerialPort says; configuration failures
//   post their notices through the host.
// - Threading: the communication thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "link/serial_port.h"
#include "linux/port_names.h"

namespace kestrion {

class TermiosPort : public SerialPort {
 public:
  // Aliases are looked up in `aliasFolder` (see port_names.h).
  explicit TermiosPort(std::string aliasFolder);
  TermiosPort();
  ~TermiosPort() override;
  TermiosPort(const TermiosPort&) = delete;
  TermiosPort& operator=(const TermiosPort&) = delete;

  void attach(SerialHost* host) override { host_ = host; }
  int RS232Open(const char* aName) override;
  OpenError lastOpenError() const override { return openError_; }
  void RS232StartReadEvent() override;
  int RS232Read() override;
  int RS232Write(const unsigned char* lpBuf, unsigned long dwToWrite) override;
  void RS232Close() override;
  int RS232CheckInit() override { return fd_ < 0 ? 1 : 0; }
  int RS232SetRateTimeouts() override;
  // Why the last RS232Open of a name failed where the name says more than
  // the open's notice (a stale board alias, no tty behind it); None else.
  PortProblem openProblem() const { return openProblem_; }
  bool readSignalled() override;
  WaitSource waitSource() override;

  static constexpr int READ_SIZE = 32;
  static constexpr int READ_GAP_MS = 20;
  static constexpr int READ_TOTAL_MS = 32 * 10 + 100;
  static constexpr int WRITE_MS_PER_BYTE = 10;
  static constexpr int WRITE_CONSTANT_MS = 100;

 private:
  using Clock = std::chrono::steady_clock;
  enum class Read { None, Pending, Done, Failed };

  void issueRead();
  void collectAvailable();  // drains non-blockingly, notes completion
  void handOn();

  std::string aliasFolder_;
  PortProblem openProblem_ = PortProblem::None;
  SerialHost* host_ = nullptr;
  bool exclusive_ = false;  // this open set the tty's exclusive mode
  int fd_ = -1;
  OpenError openError_ = OpenError::None;
  Read read_ = Read::None;
  Clock::time_point issuedAt_;
  Clock::time_point lastByteAt_;
  unsigned char readBuffer_[READ_SIZE] = {};
  int bytesRead_ = 0;
  // The last drain found the device readable with nothing to read; polling it
  // again at once would find the same, so the wait sleeps instead.
  bool readableButEmpty_ = false;
  // The last read ended holding bytes: the board is streaming.
  bool streaming_ = false;
  Clock::time_point lastLookAt_;  // the last drain
};

}  // namespace kestrion
