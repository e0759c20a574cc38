// The two message channels on Win32: posted window messages to the main
// window, and thread messages to the communication thread, whose own message
// queue is its CommQueue.
//
// Contract:
// - Errors: post() is false when the receiver has no queue (not yet made, or
//   ended) or no window; the payload is then still the caller's.
// - Threading: post() from any thread. ThreadQueue's take() and wait() on the
//   thread that owns the queue only.
#pragma once

#include "link/messages.h"
#include "win32/win_api.h"

namespace kestrion {

// To the main window, with PostMessageA.
class WindowChannel : public MessageChannel {
 public:
  // Written once, before any thread posts here.
  void setWindow(HWND hUiWnd) { hUiWnd_ = hUiWnd; }
  bool post(const Message& m) override;

 private:
  HWND hUiWnd_ = nullptr;
};

// To a thread's own queue, with PostThreadMessageA.
class ThreadChannel : public MessageChannel {
 public:
  // Written on the posting thread only; 0 makes every post fail.
  void setThread(DWORD commThreadID) { commThreadID_ = commThreadID; }
  bool post(const Message& m) override;

 private:
  DWORD commThreadID_ = 0;
};

// The calling thread's own message queue, as the communication thread reads
// it: PeekMessageA to take, MsgWaitForMultipleObjects to wait. The wait
// reports only input that arrived since the queue was last read.
class ThreadQueue : public CommQueue {
 public:
  bool take(Message& out) override;
  // `handle` is an event HANDLE, or -1 for none.
  WaitResult wait(intptr_t handle, int timeoutMs) override;
};

}  // namespace kestrion
