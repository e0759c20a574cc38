// The serial driver on a POSIX tty: a non-blocking descriptor, with the read
// and write time-outs kept by this driver.
//
// The configuration notices map onto the tty's steps: reading the settings
// failing is "Can't get COM port DCB structure", writing them (or clearing
// DTR and RTS) failing is "Error: Can't set COM port DCB structure". The
// time-outs need no call of their own, since the timing is measured here;
// that step cannot fail and has no notice.
#include "linux/termios_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "linux/port_names.h"
#include "linux/serial_line.h"

namespace kestrion {

namespace {

constexpr const char* TXT_GET_LINE_FAILED = "Can't get COM port DCB structure\n";
constexpr const char* TXT_SET_LINE_FAILED = "Error: Can't set COM port DCB structure\n";

int msUntil(std::chrono::steady_clock::time_point t) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(t - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// A pseudo-terminal has no modem lines; there the call fails and that is fine.
bool holdModemLinesOff(int fd) {
  int lines = TIOCM_DTR | TIOCM_RTS;
  return ioctl(fd, TIOCMBIC, &lines) == 0 || errno == ENOTTY || errno == EINVAL;
}

// Frames that RS232Write reported as written may still wait in the output
// queue: they get as long to go out as a write of that many bytes may take.
// Only what a stalled line still holds then (or a queue that cannot be
// measured) is dropped, since it would hold close() up.
void letOutputDrain(int fd) {
  int queued = 0;
  if (ioctl(fd, TIOCOUTQ, &queued) != 0) queued = -1;
  const auto deadline =
      std::chrono::steady_clock::now() +
      std::chrono::milliseconds(TermiosPort::WRITE_MS_PER_BYTE * std::max(queued, 0) +
                                TermiosPort::WRITE_CONSTANT_MS);
  while (queued > 0) {
    const int left = msUntil(deadline);
    if (left == 0) break;
    poll(nullptr, 0, std::min(left, TermiosPort::WRITE_MS_PER_BYTE));
    if (ioctl(fd, TIOCOUTQ, &queued) != 0) queued = -1;
  }
  if (queued != 0) tcflush(fd, TCOFLUSH);
}

// The reason an open(2) or ioctl(2) on the device failed.
OpenError openErrorOf(int error) {
  switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTDIR:
      return OpenError::NoSuchDevice;
    case EACCES:
    case EPERM:
      return OpenError::PermissionDenied;
    case EBUSY:
    case EWOULDBLOCK:
      return OpenError::HeldByOther;
    case ENOTTY:
      return OpenError::NotSerial;
    default:
      return OpenError::Other;
  }
}

}  // namespace

TermiosPort::TermiosPort(std::string aliasFolder) : aliasFolder_(std::move(aliasFolder)) {}

TermiosPort::TermiosPort() : TermiosPort(defaultAliasFolder()) {}

TermiosPort::~TermiosPort() {
  RS232Close();
}

int TermiosPort::RS232Open(const char* aName) {
  openError_ = OpenError::Other;
  if (RS232CheckInit() == 0) return 1;
  // A stale board alias is refused before anything is opened: its pty's
  // number may belong to another program's terminal by now.
  const std::string path = devicePathFor(aName, aliasFolder_, &openProblem_);
  if (path.empty()) {
    switch (openProblem_) {
      case PortProblem::NotASerialDevice:
        openError_ = OpenError::NotSerial;
        break;
      case PortProblem::StaleBoard:
        openError_ = OpenError::StaleBoard;
        break;
      case PortProblem::FolderNotPrivate:
        openError_ = OpenError::FolderNotPrivate;
        break;
      default:
        openError_ = OpenError::NoSuchDevice;
        break;
    }
    return 1;
  }
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    openError_ = openErrorOf(errno);
    return 1;
  }
  if (!isatty(fd_)) openProblem_ = PortProblem::NotASerialDevice;
  // TIOCEXCL keeps other users out (root excepted); the lock also keeps out
  // a second open by root or by this same program.
  const auto refuse = [this](OpenError why) {
    openError_ = why;
    RS232Close();
    return 1;
  };
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) return refuse(OpenError::HeldByOther);
  if (RS232SetRateTimeouts() != 0)
    return refuse(isatty(fd_) ? OpenError::Other : OpenError::NotSerial);
  if (ioctl(fd_, TIOCEXCL) != 0) return refuse(openErrorOf(errno));
  exclusive_ = true;
  openError_ = OpenError::None;
  // A port starts with an empty input buffer, as a freshly opened serial
  // driver has: bytes left from before belong to nobody.
  tcflush(fd_, TCIFLUSH);
  return 0;
}

int TermiosPort::RS232SetRateTimeouts() {
  if (fd_ < 0) return 1;
  switch (configureLine(fd_)) {
    case LineResult::GetFailed:
      if (host_ != nullptr) host_->notify(TXT_GET_LINE_FAILED);
      return 1;
    case LineResult::SetFailed:
      if (host_ != nullptr) host_->notify(TXT_SET_LINE_FAILED);
      return 1;
    case LineResult::Ok:
      break;
  }
  if (!holdModemLinesOff(fd_)) {
    if (host_ != nullptr) host_->notify(TXT_SET_LINE_FAILED);
    return 1;
  }
  return 0;
}

void TermiosPort::RS232Close() {
  if (fd_ >= 0) {
    letOutputDrain(fd_);
    // The exclusive mode belongs to the tty, not to this descriptor: it
    // outlives the close while anyone else (a pty's board) keeps the tty
    // open, and would refuse every later open but root's.
    if (exclusive_) ioctl(fd_, TIOCNXCL);
    close(fd_);
  }
  fd_ = -1;
  exclusive_ = false;
  read_ = Read::None;
  streaming_ = false;
  bytesRead_ = 0;
}

void TermiosPort::issueRead() {
  read_ = Read::Pending;
  bytesRead_ = 0;
  issuedAt_ = Clock::now();
  collectAvailable();
}

void TermiosPort::collectAvailable() {
  readableButEmpty_ = false;
  while (read_ == Read::Pending && bytesRead_ < READ_SIZE) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) < 0) {
      if (errno == EINTR) continue;
      read_ = Read::Failed;
      break;
    }
    if (p.revents & POLLNVAL) {
      read_ = Read::Failed;
      break;
    }
    if (!(p.revents & (POLLIN | POLLERR | POLLHUP))) break;
    const ssize_t n =
        ::read(fd_, readBuffer_ + bytesRead_, static_cast<size_t>(READ_SIZE - bytesRead_));
    if (n > 0) {
      bytesRead_ += static_cast<int>(n);
      lastByteAt_ = Clock::now();
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      // Readable but nothing to read: a hang-up reports itself this way on
      // some systems, so only go on when the device does not say it is gone.
      if (p.revents & (POLLERR | POLLHUP))
        read_ = Read::Failed;
      else
        readableButEmpty_ = true;
      break;
    } else {
      // End of file on a readable tty, or EIO: the other end is gone.
      read_ = Read::Failed;
    }
  }
  const auto now = Clock::now();
  lastLookAt_ = now;
  if (read_ != Read::Pending) return;
  if (bytesRead_ == READ_SIZE || now - issuedAt_ >= std::chrono::milliseconds(READ_TOTAL_MS) ||
      (bytesRead_ > 0 && now - lastByteAt_ >= std::chrono::milliseconds(READ_GAP_MS)))
    read_ = Read::Done;
}

void TermiosPort::handOn() {
  streaming_ = bytesRead_ > 0;
  if (host_ == nullptr) return;
  for (int i = 0; i < bytesRead_; ++i) host_->min_rx_byte(readBuffer_[i]);
}

void TermiosPort::RS232StartReadEvent() {
  if (fd_ < 0) {
    if (host_ != nullptr) host_->readFailed();
    return;
  }
  // A read that fills at once (32 bytes were waiting) is handed on here and
  // the next one issued.
  issueRead();
  while (read_ == Read::Done && bytesRead_ == READ_SIZE) {
    handOn();
    issueRead();
  }
}

int TermiosPort::RS232Read() {
  if (fd_ < 0) return 1;
  if (read_ == Read::Pending) collectAvailable();
  switch (read_) {
    case Read::Pending:
      return 0;  // not complete yet: nothing to hand on, the read stays
    case Read::None:
    case Read::Failed:
      read_ = Read::None;
      if (host_ != nullptr) host_->readFailed();
      return 1;
    case Read::Done:
      break;
  }
  handOn();
  RS232StartReadEvent();
  return 0;
}

bool TermiosPort::readSignalled() {
  if (fd_ < 0 || read_ == Read::None) return false;
  if (read_ == Read::Pending) collectAvailable();
  return read_ != Read::Pending;
}

// A board sends in bursts, a byte at a time; waking for every byte would cost
// a wake-up a byte. The descriptor is waited on only for the first byte on a
// quiet line. Once a read holds bytes it can end only when a gap has passed
// without a new one, so the line is looked at on the clock alone, once a gap;
// bytes found at a look count as arriving then. While a board streams (the
// last read ended holding bytes), an empty read looks once a gap as well.
WaitSource TermiosPort::waitSource() {
  if (fd_ < 0 || read_ == Read::None) return {};
  if (read_ != Read::Pending) return {-1, 0};
  if (readableButEmpty_) return {-1, 1};
  const auto total = issuedAt_ + std::chrono::milliseconds(READ_TOTAL_MS);
  const auto gap = std::chrono::milliseconds(READ_GAP_MS);
  if (bytesRead_ > 0) return {-1, msUntil(std::min(total, lastByteAt_ + gap))};
  if (streaming_) return {-1, msUntil(std::min(total, lastLookAt_ + gap))};
  return {fd_, msUntil(total)};
}

int TermiosPort::RS232Write(const unsigned char* lpBuf, unsigned long dwToWrite) {
  if (fd_ < 0) return 1;
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(WRITE_MS_PER_BYTE * dwToWrite + WRITE_CONSTANT_MS);
  unsigned long done = 0;
  while (done < dwToWrite) {
    const ssize_t n = ::write(fd_, lpBuf + done, dwToWrite - done);
    if (n > 0) {
      done += static_cast<unsigned long>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return 1;
    pollfd p{fd_, POLLOUT, 0};
    const int ready = poll(&p, 1, msUntil(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return 1;
    // Out of time: what went out went out, and a write cut short by its
    // time-out counts as done.
    if (ready == 0) break;
  }
  return 0;
}

}  // namespace kestrion
