// The notices the communication thread gives the user: each is posted as
// MSG_MSGBOX with its text in lParam (what the window shows) and its code in
// wParam (what a program decides by, never by comparing texts).
//
// Contract: constants only; the texts are shown as they are, line end
// included.
#pragma once

#include <cstdint>

#include "link/serial_port.h"

namespace kestrion {

enum class Notice : uintptr_t {
  Other = 0,  // a text of the serial driver's (a refused line setting, ...)
  OpenFailed,
  PortClosed,  // a request met the closed port
  WaitInvalidHandle,
  WaitFailed,
  PortLost,
};

constexpr const char* TXT_OPEN_FAILED = "Failed to open COM port.\n";
constexpr const char* TXT_PORT_CLOSED = "COM port is closed.\n";
constexpr const char* TXT_WAIT_INVALID = "wait for RS232 event error: ERROR_INVALID_HANDLE\n";
constexpr const char* TXT_WAIT_FAILED = "wait for RS232 event failed\n";
constexpr const char* TXT_PORT_LOST = "COM port connection lost.\n";

// The text of a code; null for Notice::Other, which has no text of its own.
const char* noticeText(Notice code);

// A MSG_MSGBOX message's wParam: the code in the low 8 bits; for
// Notice::OpenFailed the driver's reason (OpenError) in the bits above.
inline Notice noticeCode(uintptr_t wParam) {
  return static_cast<Notice>(wParam & 0xFF);
}
inline OpenError noticeOpenError(uintptr_t wParam) {
  return static_cast<OpenError>(wParam >> 8);
}
inline uintptr_t openFailedWord(OpenError why) {
  return static_cast<uintptr_t>(Notice::OpenFailed) | static_cast<uintptr_t>(why) << 8;
}

}  // namespace kestrion
