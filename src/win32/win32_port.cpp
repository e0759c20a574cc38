// The serial driver on a Win32 COM port.
#include "win32/win32_port.h"

#include <cstring>

namespace kestrion {

namespace {

// Some drivers end a read on its time-out with this error; it is a read of
// the bytes counted, usually none.
bool endedOnTimeout(DWORD error) {
  return error == ERROR_TIMEOUT;
}

}  // namespace

int Win32Port::RS232CheckInit() {
  return hEvent != nullptr && hComm != INVALID_HANDLE_VALUE && hComm != nullptr ? 0 : 1;
}

namespace {

// The reason CreateFileA refused a port. Windows opens a port for one
// program at a time, so a port in use reads as access denied.
OpenError openErrorOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return OpenError::NoSuchDevice;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return OpenError::HeldByOther;
    default:
      return OpenError::Other;
  }
}

}  // namespace

int Win32Port::RS232Open(const char* aName) {
  openError_ = OpenError::Other;
  if (RS232CheckInit() == 0) return 1;
  std::strcpy(portName, "\\\\.\\");
  std::strncat(portName, aName != nullptr ? aName : "", NAME_CHARS);
  hComm = CreateFileA(portName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                      FILE_FLAG_OVERLAPPED, nullptr);
  if (hComm == INVALID_HANDLE_VALUE) {
    openError_ = openErrorOf(GetLastError());
    return 1;
  }
  if (RS232SetRateTimeouts() != 0) {
    // A device that takes no line settings is no serial port.
    openError_ = OpenError::NotSerial;
    RS232Close();
    return 1;
  }
  hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (hEvent == nullptr) {
    RS232Close();
    return 1;
  }
  hOvelpRead = OVERLAPPED{};
  hOvelpRead.hEvent = hEvent;
  openError_ = OpenError::None;
  return 0;
}

int Win32Port::RS232SetRateTimeouts() {
  if (hComm == INVALID_HANDLE_VALUE) return 1;
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = 20;
  timeouts.ReadTotalTimeoutMultiplier = 10;
  timeouts.ReadTotalTimeoutConstant = 100;
  timeouts.WriteTotalTimeoutMultiplier = WRITE_MS_PER_BYTE;
  timeouts.WriteTotalTimeoutConstant = WRITE_CONSTANT_MS;
  if (!SetCommTimeouts(hComm, &timeouts)) {
    host_->notify(TXT_TIMEOUTS_FAILED);
    return 1;
  }
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(hComm, &dcb)) {
    host_->notify(TXT_GET_DCB_FAILED);
    return 1;
  }
  // Only the line and the handshake change; everything else stays as the
  // port had it.
  dcb.BaudRate = LINE_BAUD;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.fDsrSensitivity = FALSE;
  if (!SetCommState(hComm, &dcb)) {
    host_->notify(TXT_SET_DCB_FAILED);
    return 1;
  }
  return 0;
}

void Win32Port::handOn() {
  for (DWORD i = 0; i < bytesRed; ++i) host_->min_rx_byte(buff[i]);
}

void Win32Port::RS232StartReadEvent() {
  for (;;) {
    bytesRed = 0;
    if (!ReadFile(hComm, buff, READ_SIZE, &bytesRed, &hOvelpRead)) {
      const DWORD error = GetLastError();
      if (error == ERROR_IO_PENDING) {
        readPending = true;
        return;
      }
      if (!endedOnTimeout(error)) {
        host_->readFailed();
        CancelIo(hComm);
        return;
      }
    }
    // Completed at once: what was waiting goes on before the next read. An
    // empty one ends the call, its event set, so that a driver that ends
    // every read at once costs a pass of the wait, not a loop without end.
    handOn();
    if (bytesRed == 0) return;
  }
}

int Win32Port::RS232Read() {
  if (RS232CheckInit() != 0) return 1;
  bytesRed = 0;
  if (!GetOverlappedResult(hComm, &hOvelpRead, &bytesRed, FALSE)) {
    const DWORD error = GetLastError();
    if (error != ERROR_IO_INCOMPLETE) readPending = false;
    if (!endedOnTimeout(error)) return 1;
  }
  readPending = false;
  handOn();
  RS232StartReadEvent();
  return 0;
}

int Win32Port::RS232Write(const unsigned char* lpBuf, unsigned long dwToWrite) {
  if (RS232CheckInit() != 0) return 1;
  HANDLE written = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (written == nullptr) return 1;
  OVERLAPPED record{};
  record.hEvent = written;
  DWORD count = 0;
  bool ok = WriteFile(hComm, lpBuf, dwToWrite, &count, &record) != 0;
  if (!ok && GetLastError() == ERROR_IO_PENDING) {
    const DWORD bound = WRITE_MS_PER_BYTE * dwToWrite + WRITE_CONSTANT_MS + WRITE_MARGIN_MS;
    if (WaitForSingleObject(written, bound) == WAIT_OBJECT_0) {
      // A write cut short by its time-out still counts as done.
      ok =
          GetOverlappedResult(hComm, &record, &count, FALSE) != 0 || endedOnTimeout(GetLastError());
    } else {
      // The driver writes into the record until the write has ended, so it
      // stays until then; only this write is cancelled, not the read.
      CancelIoEx(hComm, &record);
      GetOverlappedResult(hComm, &record, &count, TRUE);
      ok = false;
    }
  }
  CloseHandle(written);
  return ok ? 0 : 1;
}

void Win32Port::RS232Close() {
  if (hasHandle()) {
    CancelIo(hComm);
    // The cancelled read still ends into buff and its record; a later open
    // reuses both. Only a read that went pending is waited for: a read that
    // failed at once may never signal its event.
    if (readPending) {
      DWORD ignored = 0;
      GetOverlappedResult(hComm, &hOvelpRead, &ignored, TRUE);
    }
    CloseHandle(hComm);
  }
  readPending = false;
  if (hEvent != nullptr) CloseHandle(hEvent);
  hEvent = nullptr;
  hComm = nullptr;
}

bool Win32Port::readSignalled() {
  return hEvent != nullptr && WaitForSingleObject(hEvent, 0) == WAIT_OBJECT_0;
}

WaitSource Win32Port::waitSource() {
  return WaitSource{reinterpret_cast<intptr_t>(hEvent), -1};
}

}  // namespace kestrion
