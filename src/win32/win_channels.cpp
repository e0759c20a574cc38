// Posting and taking Win32 messages for the two channels.
#include "win32/win_channels.h"

namespace kestrion {

bool WindowChannel::post(const Message& m) {
  // PostMessageA takes a null window to mean the calling thread's own queue and can succeed, so
  // without this check a message posted before setWindow() would count as delivered.
  return hUiWnd_ != nullptr && PostMessageA(hUiWnd_, m.id, m.wParam, m.lParam) != 0;
}

bool ThreadChannel::post(const Message& m) {
  return commThreadID_ != 0 && PostThreadMessageA(commThreadID_, m.id, m.wParam, m.lParam) != 0;
}

bool ThreadQueue::take(Message& out) {
  MSG msg;
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  out = Message{msg.message, msg.wParam, static_cast<uintptr_t>(msg.lParam)};
  return true;
}

WaitResult ThreadQueue::wait(intptr_t handle, int timeoutMs) {
  HANDLE h = reinterpret_cast<HANDLE>(handle);
  // The results shift with this count. With a handle, WAIT_OBJECT_0 is the handle and
  // WAIT_OBJECT_0 + 1 is input; with -1 nothing is waited on, and WAIT_OBJECT_0 itself means
  // input. When both are ready, the lower index wins: Handle.
  const DWORD count = handle != -1 ? 1 : 0;
  const DWORD r = MsgWaitForMultipleObjects(
      count, count != 0 ? &h : nullptr, FALSE,
      timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs), QS_ALLINPUT | QS_ALLPOSTMESSAGE);
  if (count != 0 && r == WAIT_OBJECT_0) return WaitResult::Handle;
  if (r == WAIT_OBJECT_0 + count) return WaitResult::Input;
  if (r == WAIT_TIMEOUT) return WaitResult::Timeout;
  return GetLastError() == ERROR_INVALID_HANDLE ? WaitResult::FailedInvalidHandle
                                                : WaitResult::Failed;
}

}  // namespace kestrion
