// Serial driver interface and the frame encoder's transmit staging.
//
// Contract:
// - Errors: driver functions return 0 on success and 1 on failure; callers
//   mostly ignore the result and nothing is retried. Configuration failures
//   are reported to the user by the driver through SerialHost::notify.
// - Threading: a driver and its staging belong to the communication thread.
// - Reads: one read of at most 32 bytes is pending while the port is open. A
//   read completes on 32 bytes, 20 ms after a byte with no further byte, or
//   420 ms after it was issued (then possibly with 0 bytes). RS232Read hands
//   the bytes of a completed read to SerialHost::min_rx_byte, in order, and
//   issues the next read.
// - Writes: RS232Write returns once the bytes have gone out, within
//   10 ms per byte plus 100 ms.
// - Names: the driver's RS232* functions, the staging's min_tx_space,
//   min_enque_byte, min_send_frame, RS232Packet and RS232PacketLen, and
//   SerialHost::min_rx_byte keep the names of the board's serial interface;
//   every driver (termios, Win32, SIM) implements them under those names.
#pragma once

#include <cstdint>

namespace kestrion {

// What a driver calls back into, on the communication thread.
class SerialHost {
 public:
  // Every received byte, in order of arrival.
  virtual void min_rx_byte(uint8_t byte) = 0;
  // A configuration notice for the user (a fixed text).
  virtual void notify(const char* text) = 0;
  // A read could not be issued, or its completion failed: the line is gone.
  virtual void readFailed() = 0;

 protected:
  ~SerialHost() = default;
};

// What the communication thread's wait watches while a port is open.
struct WaitSource {
  // The platform object whose readiness means progress on the pending read:
  // a file descriptor on POSIX, an event HANDLE on Win32; -1 for none.
  intptr_t handle = -1;
  // The pending read completes by itself within this many milliseconds at
  // the latest, even if `handle` never becomes ready; -1 when not bounded.
  int dueInMs = -1;
};

// Where the transmit staging puts each whole frame: the serial port, or a
// sink that is no port at all (the emulated board's own encoder).
class FrameWriter {
 public:
  // Writes dwToWrite bytes; 0 once they have gone out, 1 on failure.
  virtual int RS232Write(const unsigned char* lpBuf, unsigned long dwToWrite) = 0;

 protected:
  ~FrameWriter() = default;
};

// Why the last RS232Open failed, as far as the driver can tell.
enum class OpenError {
  None,              // the last open succeeded, or none was tried
  NoSuchDevice,      // no device or alias by that name
  PermissionDenied,  // the user may not open it (not in the group dialout)
  HeldByOther,       // another program has it open
  NotSerial,         // it opened, but is no serial line
  StaleBoard,        // an emulated board's name whose board is gone (now removed)
  FolderNotPrivate,  // the folder of the names is not this user's own
  Other,
};

class SerialPort : public FrameWriter {
 public:
  virtual ~SerialPort() = default;

  // Calls go to `host`; set before RS232Open.
  virtual void attach(SerialHost* host) = 0;

  // 0 when the named port is open, configured and ready to read; 1 otherwise.
  // Fails without touching anything when a port is already open.
  virtual int RS232Open(const char* aName) = 0;
  // Why the last RS232Open returned 1; Other from drivers that cannot say.
  virtual OpenError lastOpenError() const { return OpenError::Other; }
  // Issues the next read. Bytes of reads that complete at once reach the host
  // before this returns. When no read can be issued, calls host->readFailed().
  virtual void RS232StartReadEvent() = 0;
  // Collects the completed read, hands its bytes on and issues the next read.
  // 1 when the port is not open or the completion reports a failure (no byte
  // is handed on and no read issued then).
  virtual int RS232Read() = 0;
  // Cancels the pending read and closes the port; a second close does nothing.
  virtual void RS232Close() = 0;
  // 1 when the port is not open, 0 when it is.
  virtual int RS232CheckInit() = 0;
  virtual int RS232SetRateTimeouts() = 0;

  // True once the pending read has completed (successfully or not), so that
  // RS232Read will not block. May make progress on the read (drain bytes that
  // have arrived) but never blocks.
  virtual bool readSignalled() = 0;
  virtual WaitSource waitSource() = 0;
};

// Staging buffer of the frame encoder: a frame is built here byte by byte and
// handed to the writer in one write.
class TxStaging {
 public:
  explicit TxStaging(FrameWriter* writer = nullptr) : writer_(writer) {}

  // 33 − RS232PacketLen.
  uint8_t min_tx_space() const;
  // Stages a byte while at most 31 are staged; drops it otherwise.
  void min_enque_byte(unsigned char aByte);
  // Stages the last byte and writes the whole frame once (nothing is written
  // when 32 bytes were already staged); the buffer is empty afterwards.
  void min_send_frame(unsigned char aByte);

  unsigned char RS232Packet[33] = {};
  uint8_t RS232PacketLen = 0;

 private:
  FrameWriter* writer_;
};

}  // namespace kestrion
