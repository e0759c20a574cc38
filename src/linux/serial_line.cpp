// termios2 on Linux; plain termios with a numeric rate elsewhere (the BSDs
// and macOS take any rate there).
#include "linux/serial_line.h"

#include <sys/ioctl.h>

#if defined(__linux__)
#include <asm/termbits.h>
using LineSettings = struct termios2;
#define KESTRION_GET_LINE(fd, t) ioctl(fd, TCGETS2, t)
#define KESTRION_SET_LINE(fd, t) ioctl(fd, TCSETS2, t)
#else
#include <termios.h>
using LineSettings = struct termios;
#define KESTRION_GET_LINE(fd, t) tcgetattr(fd, t)
#define KESTRION_SET_LINE(fd, t) tcsetattr(fd, TCSANOW, t)
#endif

namespace kestrion {

namespace {

void makeRaw(LineSettings& t) {
  // As cfmakeraw: no input translation or flow control (frames carry 0x0D,
  // 0x11 and 0x13), no output processing, no echo, no signals.
  t.c_iflag &=
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

}  // namespace

LineResult configureLine(int fd) {
  LineSettings t{};
  if (KESTRION_GET_LINE(fd, &t) != 0) return LineResult::GetFailed;
  makeRaw(t);
#if defined(__linux__)
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = LINE_BAUD;
  t.c_ospeed = LINE_BAUD;
#else
  cfsetispeed(&t, LINE_BAUD);
  cfsetospeed(&t, LINE_BAUD);
#endif
  if (KESTRION_SET_LINE(fd, &t) != 0) return LineResult::SetFailed;
  return LineResult::Ok;
}

int lineRate(int fd) {
  LineSettings t{};
  if (KESTRION_GET_LINE(fd, &t) != 0) return -1;
#if defined(__linux__)
  return static_cast<int>(t.c_ospeed);
#else
  return static_cast<int>(cfgetospeed(&t));
#endif
}

}  // namespace kestrion
