// A thread-safe message queue for POSIX hosts: any thread posts, one thread
// takes and waits. The wait can include one file descriptor, so that the
// communication thread sleeps on its serial device and its queue together.
//
// Contract:
// - Errors: post() fails only after close(); the payload then stays the
//   caller's. wait() reports an invalid descriptor as FailedInvalidHandle.
// - Threading: post() from any thread, never blocking; take() and wait() from
//   one consumer thread.
// - Destruction releases the payloads of messages never taken, as messages
//   travelling in `direction`.
#pragma once

#include <deque>
#include <mutex>

#include "link/messages.h"

namespace kestrion {

class PosixQueue : public MessageChannel, public CommQueue {
 public:
  explicit PosixQueue(Direction direction);
  ~PosixQueue();
  PosixQueue(const PosixQueue&) = delete;
  PosixQueue& operator=(const PosixQueue&) = delete;

  bool post(const Message& m) override;
  bool take(Message& out) override;
  WaitResult wait(intptr_t handle, int timeoutMs) override;
  // Refuses every later post (the receiver is gone).
  void close();

 private:
  Direction direction_;
  std::mutex mutex_;
  std::deque<Message> messages_;
  bool closed_ = false;
  bool arrivedSinceTake_ = false;
  int wakeFd_[2] = {-1, -1};  // self-pipe (or eventfd) that wakes wait()
};

}  // namespace kestrion
