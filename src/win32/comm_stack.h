// The communication thread on Win32 and everything it owns: its queue (the
// thread's own message queue), the COM port driver, the built-in SIM board
// and the thread itself, started with _beginthreadex.
//
// Contract:
// - Threading: construct, UiCreateThread, UiEndThread and toComm() on the
//   user-interface thread. Results go to `toUi`, posted from the
//   communication thread.
// - Lifetime: the destructor ends a running thread (as UiEndThread).
#pragma once

#include "link/comm_thread.h"
#include "link/port_by_name.h"
#include "sim/sim_port.h"
#include "win32/win32_port.h"
#include "win32/win_api.h"
#include "win32/win_channels.h"

namespace kestrion {

class Win32CommStack {
 public:
  // `simTimeScale` > 1 runs the built-in SIM board that many times faster
  // than real time (for tests).
  explicit Win32CommStack(MessageChannel& toUi, double simTimeScale = 1.0);
  ~Win32CommStack() { UiEndThread(); }
  Win32CommStack(const Win32CommStack&) = delete;
  Win32CommStack& operator=(const Win32CommStack&) = delete;

  // Starts the thread and waits at most 500 ms until its queue exists;
  // returns 0. Posts made before that are lost.
  int UiCreateThread();
  // Posts WM_DESTROY to the thread, waits until it has ended, and releases
  // its handles; later posts fail.
  void UiEndThread();
  // The channel that requests (and the wake after each click) go through.
  MessageChannel& toComm() { return toComm_; }

  static constexpr DWORD QUEUE_READY_WAIT_MS = 500;

 private:
  // What the thread is handed: the event to signal once its queue exists,
  // and the body to run. Lives as long as the stack.
  struct commParams_ {
    HANDLE* ihCommEventMsgQueue;
    CommThread* body;
  };
  static unsigned __stdcall ComThread(void* data);

  ThreadQueue queue_;
  ThreadChannel toComm_;
  Win32Port device_;
  sim::SimPort sim_;
  PortByName port_{device_, sim_};
  CommThread thread_;
  commParams_ params_{};
  HANDLE hCommThread_ = nullptr;
  HANDLE hComEventWaiInitMsgQueue_ = nullptr;
};

}  // namespace kestrion
