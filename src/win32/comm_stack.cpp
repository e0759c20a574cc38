// Starting and ending the communication thread on Win32.
#include "win32/comm_stack.h"

#include <process.h>

namespace kestrion {

Win32CommStack::Win32CommStack(MessageChannel& toUi, double simTimeScale)
    : sim_(nullptr, simTimeScale), thread_(port_, queue_, toUi) {}

unsigned __stdcall Win32CommStack::ComThread(void* data) {
  auto* params = static_cast<commParams_*>(data);
  // The first look into the queue creates it.
  MSG msg;
  PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  if (!SetEvent(*params->ihCommEventMsgQueue)) return 1;
  params->body->communicationThread();
  // Requests still queued when the thread ends are released here; the
  // queue goes with the thread.
  ThreadQueue queue;
  Message m;
  while (queue.take(m)) releasePayload(Direction::ToComm, m);
  return 0;
}

int Win32CommStack::UiCreateThread() {
  if (hCommThread_ != nullptr) return 0;
  hComEventWaiInitMsgQueue_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  params_ = commParams_{&hComEventWaiInitMsgQueue_, &thread_};
  unsigned commThreadID = 0;
  hCommThread_ = reinterpret_cast<HANDLE>(
      _beginthreadex(nullptr, 0, &Win32CommStack::ComThread, &params_, 0, &commThreadID));
  if (hCommThread_ != nullptr) {
    toComm_.setThread(commThreadID);
    WaitForSingleObject(hComEventWaiInitMsgQueue_, QUEUE_READY_WAIT_MS);
  }
  return 0;
}

void Win32CommStack::UiEndThread() {
  if (hCommThread_ != nullptr) {
    // A thread slower than the start-up wait gets its queue first, or the
    // post would be lost and the wait below endless.
    HANDLE readyOrEnded[2] = {hComEventWaiInitMsgQueue_, hCommThread_};
    WaitForMultipleObjects(2, readyOrEnded, FALSE, INFINITE);
    toComm_.post(Message{WM_DESTROY, 0, 0});
    WaitForSingleObject(hCommThread_, INFINITE);
    CloseHandle(hCommThread_);
    hCommThread_ = nullptr;
  }
  toComm_.setThread(0);
  if (hComEventWaiInitMsgQueue_ != nullptr) CloseHandle(hComEventWaiInitMsgQueue_);
  hComEventWaiInitMsgQueue_ = nullptr;
}

}  // namespace kestrion
