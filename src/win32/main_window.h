// The main window on Win32: its class, creation, message loop and window
// procedure. Everything the window works with lives in one MainWindow,
// reached from the window itself (GWLP_USERDATA), so there is no global
// window state.
//
// Contract: UI thread only, except that the communication thread posts to
// the window through `toUi`.
#pragma once

#include <string>
#include <vector>

#include "model/run_library.h"
#include "tuning/window_tune_host.h"
#include "ui/window_logic.h"
#include "win32/comm_stack.h"
#include "win32/export_files.h"
#include "win32/file_chooser.h"
#include "win32/gdi_canvas.h"
#include "win32/loop_window.h"
#include "win32/overlay_bitmap.h"
#include "win32/port_box.h"
#include "win32/port_list.h"
#include "win32/port_watch.h"
#include "win32/run_folder.h"
#include "win32/runs_window.h"
#include "win32/session_file.h"
#include "win32/tune_window.h"
#include "win32/win_api.h"
#include "win32/win_channels.h"
#include "win32/win_views.h"

namespace kestrion {

struct MainWindow final : PanelHost {
  MainWindow() = default;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  WindowChannel toUi;
  Win32CommStack comm{toUi};
  Win32FormView form;
  Win32MessageBox box;
  Win32ExportFiles files;
  Win32FileChooser dialogs;
  Win32RunFolder runFolder{defaultRunFolderPath()};
  RunLibrary runLibrary{runFolder};
  MainWindowLogic logic{form, comm.toComm(), box, files};
  PenCache pens;
  OverlayBitmap overlay;  // the earlier runs, drawn once for each change
  RunsWindow runs{logic.panel(), [this](int64_t ms) { return clockText(ms); },
                  [this] {
                    logic.panel().runsEdited();
                    loop.refresh();
                  },
                  files, dialogs};
  LoopWindow loop{form, logic.panel()};
  WindowTuneHost tuneHost{logic, form};
  TuneWindow tune{tuneHost};

  PortBox portBox{[](std::vector<ComPort>& ports) { return listComPorts(ports); }};
  // Watching opens no port: the use of each is not asked.
  PortWatch portWatch{[](std::vector<ComPort>& ports) { return listComPorts(ports, false); }};
  std::string lastOpenName;  // as typed when Open Port was pressed
  Win32SessionFile sessionFile{defaultSessionPath()};
  SessionKeeper session{sessionFile, "\r\n"};

  WNDCLASSEXA UiWincl{};
  HWND hUiWnd = nullptr;
  bool closePending = false;  // a close waits for an experiment's set in force to go back
  bool mouseTracked = false;  // a WM_MOUSELEAVE is due when the mouse goes

  // The last session into the form, once the window exists; a store that
  // is refused is said in the panel's status line.
  void restoreSession();
  // The form into the store, while the controls still exist.
  void saveSession();
  // Open Port, remembering the name it opens.
  void openPort();
  // Which port is open and when it is lost, from the thread's messages.
  void watchPort(const Message& m);
  // A look for the lost port; the offer to open it again once it is back.
  void lookForLostPort();

  // PanelHost
  std::string absolutePath(const char* name) override;
  int64_t wallClockMs() override;
  std::string clockText(int64_t wallClockMs) override;
  std::string localTimeText(int64_t wallClockMs) override;
  void runsChanged() override {
    runs.reload();
    loop.refresh();
  }
  void showRuns() override { runs.show(UiWincl.hInstance, hUiWnd); }
  void showLoop() override { loop.show(UiWincl.hInstance, hUiWnd); }
  void plotChanged() override;
  FileChooser& fileChooser() override { return dialogs; }
  std::vector<FileType> plotTypes() override {
    return {{"PNG image", ".png"}, {"BMP image", ".bmp"}};
  }
  bool savePlot(const char* path, std::string* written) override;
  void ticksWanted(bool wanted) override;
};

constexpr const char* TXT_CLASS_FAILED = "Window class creation failed\r\n";
constexpr const char* TXT_CLASS_FAILED_CAPTION = "Window Class Failed";
constexpr const char* TXT_WINDOW_FAILED = "Window creation failed\r\n";
constexpr const char* TXT_WINDOW_FAILED_CAPTION = "Window Creation Failed";

// Registers the class and creates the window for `app`; the window, or null
// after telling the user why not. Only hThisInstance is used.
HWND UiDoCreateMainWindow(MainWindow& app, HINSTANCE hThisInstance, HINSTANCE hPrevInstance,
                          LPSTR lpszArgument, int nCmdShow);
// Runs until WM_QUIT; its wParam.
WPARAM UiMsgLoop();
LRESULT CALLBACK WindowProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace kestrion
