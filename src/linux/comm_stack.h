// The communication thread on POSIX and everything it owns: its queue, the
// serial driver, the built-in SIM board and the thread itself.
//
// Contract:
// - Threading: construct, UiCreateThread, UiEndThread and toComm() on the
//   user-interface thread. Results go to `toUi`, posted from the
//   communication thread.
// - Lifetime: the destructor ends a running thread (as UiEndThread).
#pragma once

#include <memory>

#include "link/messages.h"

namespace kestrion {

class PosixCommStack {
 public:
  // `simTimeScale` > 1 runs the built-in SIM board that many times faster
  // than real time (see SimPort); the programs pass 1.
  explicit PosixCommStack(MessageChannel& toUi, double simTimeScale = 1.0);
  ~PosixCommStack();
  PosixCommStack(const PosixCommStack&) = delete;
  PosixCommStack& operator=(const PosixCommStack&) = delete;

  // Starts the thread; returns 0.
  int UiCreateThread();
  // Posts WM_DESTROY to the thread and waits until it has ended.
  void UiEndThread();
  // The channel that requests go through (postOpenPort and the other
  // request builders of messages.h post here).
  MessageChannel& toComm();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kestrion
