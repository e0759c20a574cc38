// The communication stack on POSIX: the queue, the two ports behind the
// name router, the thread's body and the std::thread that runs it.
#include "linux/comm_stack.h"

#include <pthread.h>

#include <thread>

#include "link/comm_thread.h"
#include "link/port_by_name.h"
#include "linux/posix_queue.h"
#include "linux/termios_port.h"
#include "sim/sim_port.h"

namespace kestrion {

struct PosixCommStack::Impl {
  Impl(MessageChannel& toUi, double simTimeScale)
      : sim(nullptr, simTimeScale), thread(port, toComm, toUi) {}

  PosixQueue toComm{Direction::ToComm};
  TermiosPort device;
  sim::SimPort sim;
  PortByName port{device, sim};
  CommThread thread;
  std::thread worker;
};

PosixCommStack::PosixCommStack(MessageChannel& toUi, double simTimeScale)
    : impl_(std::make_unique<Impl>(toUi, simTimeScale)) {}

PosixCommStack::~PosixCommStack() {
  UiEndThread();
}

int PosixCommStack::UiCreateThread() {
  // The queue exists before the thread does, so nothing posted from here on
  // is lost and there is no start-up handshake to wait for.
  if (!impl_->worker.joinable())
    impl_->worker = std::thread([this] {
      // Named for profilers and for the measurements, which read each
      // thread's CPU from the system.
      pthread_setname_np(pthread_self(), "kestrion-comm");
      impl_->thread.communicationThread();
    });
  return 0;
}

void PosixCommStack::UiEndThread() {
  if (!impl_->worker.joinable()) return;
  postOrRelease(impl_->toComm, Direction::ToComm, WM_DESTROY_ID, 0, 0);
  impl_->worker.join();
  // An ended thread takes nothing more: later requests fail to post.
  impl_->toComm.close();
}

MessageChannel& PosixCommStack::toComm() {
  return impl_->toComm;
}

}  // namespace kestrion
