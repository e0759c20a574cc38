// The board's loop: poll the pty master and the stop pipe, bring the board's
// time up to the clock, and put due bytes on the line.
#include "board/pty_board.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "linux/port_names.h"

namespace kestrion::board {

namespace {

constexpr double LINE_BYTES_PER_SECOND = 5600.0;  // 56000 baud, 10 bits a byte

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

PtyBoard::PtyBoard(const sim::BoardOptions& faults, double timeScale)
    : board_(faults), timeScale_(timeScale > 0.0 ? timeScale : 1.0), startedAt_(Clock::now()) {}

PtyBoard::~PtyBoard() {
  alias_.remove();
  closeFd(rxLog_);
  closeFd(slave_);
  closeFd(master_);
  closeFd(stopPipe_[0]);
  closeFd(stopPipe_[1]);
}

bool PtyBoard::start(const std::string& aliasFolder) {
  if (pipe(stopPipe_) != 0) return false;
  fcntl(stopPipe_[1], F_SETFL, O_NONBLOCK);
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
  const char* name = ptsname(master_);
  if (name == nullptr) return false;
  devicePath_ = name;
  slave_ = open(devicePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave_ < 0) return false;
  // Raw until the host configures it, so nothing the board sends is echoed
  // back to it.
  termios t{};
  if (tcgetattr(slave_, &t) != 0) return false;
  cfmakeraw(&t);
  if (tcsetattr(slave_, TCSANOW, &t) != 0) return false;
  return alias_.create(aliasFolder, devicePath_);
}

void PtyBoard::requestStop() {
  const char one = 1;
  (void)!write(stopPipe_[1], &one, 1);
}

uint64_t PtyBoard::simNowUs(Clock::time_point t) const {
  const double us = std::chrono::duration<double, std::micro>(t - startedAt_).count();
  return static_cast<uint64_t>(us * timeScale_);
}

PtyBoard::Clock::time_point PtyBoard::clockOf(double simUs) const {
  return startedAt_ + std::chrono::duration_cast<Clock::duration>(
                          std::chrono::duration<double, std::micro>(simUs / timeScale_));
}

// Runs the board up to now, each event at its own time, so that its output
// goes on the line when it would have.
void PtyBoard::catchUp(Clock::time_point now) {
  const uint64_t simNow = simNowUs(now);
  for (uint64_t next = board_.nextEventUs(); next <= simNow; next = board_.nextEventUs()) {
    board_.advanceTo(next);
    queueOutput(next);
  }
  board_.advanceTo(simNow);
  queueOutput(simNow);
}

void PtyBoard::queueOutput(uint64_t simUs) {
  const double byteUs = 1e6 / LINE_BYTES_PER_SECOND;
  for (uint8_t b : board_.takeOutput()) {
    lineFreeSimUs_ = std::max(lineFreeSimUs_, static_cast<double>(simUs)) + byteUs;
    line_.push_back({clockOf(lineFreeSimUs_), b});
  }
}

void PtyBoard::sendDue(Clock::time_point now) {
  uint8_t chunk[256];
  size_t n = 0;
  while (!line_.empty() && line_.front().at <= now && n < sizeof chunk) {
    chunk[n++] = line_.front().byte;
    line_.pop_front();
  }
  if (n == 0) return;
  // A transmitter does not wait for its listener: what the pty cannot take
  // (nobody reads it) is lost, as on a real line.
  (void)!write(master_, chunk, n);
}

void PtyBoard::takeInput(Clock::time_point now) {
  uint8_t chunk[256];
  ssize_t n;
  while ((n = read(master_, chunk, sizeof chunk)) > 0) {
    catchUp(now);
    received_.insert(received_.end(), chunk, chunk + n);
    if (rxLog_ >= 0) (void)!write(rxLog_, chunk, static_cast<size_t>(n));
    board_.receive(chunk, static_cast<size_t>(n));
    queueOutput(board_.nowUs());
  }
}

int PtyBoard::msToNextAction(Clock::time_point now) const {
  Clock::time_point next = Clock::time_point::max();
  if (!line_.empty()) next = line_.front().at;
  const uint64_t event = board_.nextEventUs();
  if (event != sim::NO_EVENT) next = std::min(next, clockOf(static_cast<double>(event)));
  if (next == Clock::time_point::max()) return -1;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
  return ms > 0 ? static_cast<int>(ms) : 0;
}

void PtyBoard::run() {
  for (;;) {
    int timeoutMs;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto now = Clock::now();
      catchUp(now);
      sendDue(now);
      timeoutMs = msToNextAction(now);
    }
    pollfd fds[2] = {{master_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (poll(fds, 2, timeoutMs) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) return;
    // The board holds the slave open itself, so a hang-up means the pty
    // is broken; waiting on it would only spin.
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) && !(fds[0].revents & POLLIN)) return;
    if (fds[0].revents & POLLIN) {
      std::lock_guard<std::mutex> lock(mutex_);
      takeInput(Clock::now());
    }
  }
}

bool PtyBoard::logReceivedTo(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  closeFd(rxLog_);
  // Never waits: a FIFO without a reader is refused (ENXIO) rather than
  // holding the board, and what a slow reader cannot take is dropped.
  rxLog_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
  return rxLog_ >= 0;
}

std::vector<uint8_t> PtyBoard::received() {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

regSettings_float PtyBoard::settings() {
  std::lock_guard<std::mutex> lock(mutex_);
  return board_.settings();
}

void PtyBoard::setFault(const sim::BoardOptions& faults) {
  std::lock_guard<std::mutex> lock(mutex_);
  board_.setFault(faults);
}

}  // namespace kestrion::board
