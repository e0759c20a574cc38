// kestrion-cli's system on Windows: the window's communication stack, its
// results posted to the main thread's own message queue, the Win32 export
// files, and the console's control events.
#include "cli/cli_system.h"

#include <io.h>

#include "win32/comm_stack.h"
#include "win32/export_files.h"
#include "win32/win_channels.h"

namespace kestrion::cli {

namespace {

class Win32CommLink final : public CommLink {
 public:
  explicit Win32CommLink(double simTimeScale) : stack_(toMain_, simTimeScale) {
    // The main thread's queue exists once it has been looked at: before the
    // thread posts to it.
    MSG m;
    PeekMessageA(&m, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    toMain_.setThread(GetCurrentThreadId());
    stack_.UiCreateThread();
  }
  MessageChannel& toComm() override { return stack_.toComm(); }
  CommQueue& results() override { return results_; }

 private:
  ThreadChannel toMain_;
  ThreadQueue results_;
  Win32CommStack stack_;
};

// What the system gives a program whose console closes before it ends it.
constexpr DWORD kCloseGraceMs = 4500;

// The one state the console's handler thread reaches.
std::atomic<bool>* stopFlag = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      // A second Ctrl-C as well: the program ends at its next safe point
      // with the set in force back.
      stopFlag->store(true);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The program ends when this returns: wait while main puts the set in
      // force back and returns, which ends the process and this thread.
      stopFlag->store(true);
      Sleep(kCloseGraceMs);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

std::unique_ptr<CommLink> startCommLink(double simTimeScale) {
  return std::make_unique<Win32CommLink>(simTimeScale);
}

ExportFiles& exportFiles() {
  static Win32ExportFiles files;  // holds no state
  return files;
}

void catchStopRequests(std::atomic<bool>& flag) {
  stopFlag = &flag;
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool isTerminal(std::FILE* stream) {
  DWORD mode = 0;
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

}  // namespace kestrion::cli
