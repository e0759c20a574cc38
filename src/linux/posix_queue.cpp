// The communication thread's queue: a locked deque, and a self-pipe that
// carries "something arrived" into poll() next to the serial device.
#include "linux/posix_queue.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

namespace kestrion {

namespace {

void makePipe(int fds[2]) {
  if (pipe(fds) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  for (int i = 0; i < 2; ++i) {
    fcntl(fds[i], F_SETFL, fcntl(fds[i], F_GETFL) | O_NONBLOCK);
    fcntl(fds[i], F_SETFD, FD_CLOEXEC);
  }
}

void drain(int fd) {
  char sink[64];
  while (read(fd, sink, sizeof sink) > 0) {
  }
}

}  // namespace

PosixQueue::PosixQueue(Direction direction) : direction_(direction) {
  makePipe(wakeFd_);
}

PosixQueue::~PosixQueue() {
  for (const Message& m : messages_) releasePayload(direction_, m);
  ::close(wakeFd_[0]);
  ::close(wakeFd_[1]);
}

bool PosixQueue::post(const Message& m) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return false;
  messages_.push_back(m);
  // One byte in the pipe stands for every message since the queue was
  // emptied, so the pipe can never fill up.
  if (!arrivedSinceTake_) {
    arrivedSinceTake_ = true;
    const char one = 1;
    (void)!write(wakeFd_[1], &one, 1);
  }
  return true;
}

bool PosixQueue::take(Message& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  bool took = false;
  if (!messages_.empty()) {
    out = messages_.front();
    messages_.pop_front();
    took = true;
  }
  if (messages_.empty() && arrivedSinceTake_) {
    arrivedSinceTake_ = false;
    drain(wakeFd_[0]);
  }
  return took;
}

WaitResult PosixQueue::wait(intptr_t handle, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  if (handle > INT32_MAX) return WaitResult::FailedInvalidHandle;
  pollfd fds[2] = {{static_cast<int>(handle), POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (arrivedSinceTake_) return WaitResult::Input;
    }
    int ms = -1;
    if (timeoutMs >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    // poll() skips a negative descriptor, which is how "no handle" waits on
    // the queue alone.
    const int n = poll(fds, 2, ms);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EBADF ? WaitResult::FailedInvalidHandle : WaitResult::Failed;
    }
    if (n == 0) return WaitResult::Timeout;
    if (fds[0].revents & POLLNVAL) return WaitResult::FailedInvalidHandle;
    if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) return WaitResult::Handle;
    // The pipe woke us; the flag decides (a take() may have emptied the
    // queue meanwhile), so go round once more.
  }
}

void PosixQueue::close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
}

}  // namespace kestrion
