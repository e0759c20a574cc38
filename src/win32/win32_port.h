// The serial driver on a Win32 COM port, with overlapped I/O.
//
// The port name as typed becomes the device path "\\.\" + name (at most 7
// characters), which reaches every COM port, COM10 and above included. The
// driver's own time-outs shape each read: it ends on 32 bytes, 20 ms after a
// byte with no further byte, or 420 ms after it was issued. One read is
// pending while the port is open; its event is what the communication thread
// waits on.
//
// A write waits on its own event only, bounded by its time-outs (10 ms a byte
// plus 100 ms) and a margin. A write still pending then is cancelled and
// allowed to finish before its completion record goes, since some drivers
// never complete a write to a device that has gone away.
//
// Contract:
// - Errors: functions return 0/1 as SerialPort says; configuration failures
//   post their notices through the host.
// - Threading: the communication thread only.
#pragma once

#include "link/serial_port.h"
#include "win32/win_api.h"

namespace kestrion {

constexpr const char* TXT_TIMEOUTS_FAILED = "Can't set COM port timeouts\n";
constexpr const char* TXT_GET_DCB_FAILED = "Can't get COM port DCB structure\n";
constexpr const char* TXT_SET_DCB_FAILED = "Error: Can't set COM port DCB structure\n";

class Win32Port : public SerialPort {
 public:
  Win32Port() = default;
  ~Win32Port() override { RS232Close(); }
  Win32Port(const Win32Port&) = delete;
  Win32Port& operator=(const Win32Port&) = delete;

  void attach(SerialHost* host) override { host_ = host; }
  int RS232Open(const char* aName) override;
  OpenError lastOpenError() const override { return openError_; }
  void RS232StartReadEvent() override;
  int RS232Read() override;
  int RS232Write(const unsigned char* lpBuf, unsigned long dwToWrite) override;
  void RS232Close() override;
  int RS232CheckInit() override;
  int RS232SetRateTimeouts() override;
  bool readSignalled() override;
  WaitSource waitSource() override;

  // The device path of the last open, "\\.\" and at most 7 characters.
  const char* devicePath() const { return portName; }

  static constexpr DWORD LINE_BAUD = 56000;
  static constexpr DWORD READ_SIZE = 32;
  static constexpr DWORD WRITE_MS_PER_BYTE = 10;
  static constexpr DWORD WRITE_CONSTANT_MS = 100;
  // Past the write's own time-outs, before it counts as stuck.
  static constexpr DWORD WRITE_MARGIN_MS = 500;
  static constexpr int NAME_CHARS = 7;

 private:
  void handOn();
  bool hasHandle() const { return hComm != nullptr && hComm != INVALID_HANDLE_VALUE; }

  SerialHost* host_ = nullptr;
  HANDLE hComm = nullptr;
  HANDLE hEvent = nullptr;
  OVERLAPPED hOvelpRead{};
  unsigned char buff[READ_SIZE + 1] = {};
  DWORD bytesRed = 0;
  // A read is out: the driver owns buff and hOvelpRead until it completes.
  bool readPending = false;
  char portName[4 + NAME_CHARS + 1] = {};
  OpenError openError_ = OpenError::None;
};

}  // namespace kestrion
