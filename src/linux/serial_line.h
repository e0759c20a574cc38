// The board's line on a tty: 56000 baud, 8 data bits, no parity, one stop
// bit, raw bytes, no flow control, modem lines ignored.
//
// 56000 is no standard rate, so on Linux it is set through termios2 and
// BOTHER. The kernel header for that clashes with <termios.h>, which is why
// this lives in a file of its own and speaks plain ints.
//
// Contract:
// - Errors: configureLine() tells which step failed; errno is left as the
//   failing call set it.
// - Threading: no state.
#pragma once

namespace kestrion {

constexpr int LINE_BAUD = 56000;

enum class LineResult { Ok, GetFailed, SetFailed };

// Reads the tty's settings, makes them the board's line (raw 8N1, CLOCAL,
// CREAD, no XON/XOFF or RTS/CTS, reads never wait: VMIN 0, VTIME 0) and
// writes them back.
LineResult configureLine(int fd);

// The output rate the tty reports, or -1.
int lineRate(int fd);

}  // namespace kestrion
