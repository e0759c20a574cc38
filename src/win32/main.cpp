// Entry point of the Windows program: the main window, the communication
// thread, the message loop, and an orderly end.
#include "win32/main_window.h"
#include "win32/win_api.h"

int WINAPI WinMain(HINSTANCE hThisInstance, HINSTANCE hPrevInstance, LPSTR lpszArgument,
                   int nCmdShow) {
  using namespace kestrion;
  MainWindow app;
  HWND WindowMain = UiDoCreateMainWindow(app, hThisInstance, hPrevInstance, lpszArgument, nCmdShow);
  if (WindowMain == nullptr) {
    MessageBoxA(nullptr, TXT_WINDOW_FAILED, TXT_WINDOW_FAILED_CAPTION, MB_ICONERROR | MB_OK);
    // No window, so nothing could end a message loop: leave at once.
    return 1;
  }
  app.restoreSession();
  // The window opens in its normal state whatever the program was started
  // with.
  ShowWindow(WindowMain, SW_SHOWNORMAL);
  UpdateWindow(WindowMain);
  app.comm.UiCreateThread();
  const WPARAM tmpWparam = UiMsgLoop();
  app.comm.UiEndThread();
  return static_cast<int>(tmpWparam);
}
