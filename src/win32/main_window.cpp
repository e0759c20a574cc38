// The main window's class, creation, message loop and message routing.
#include "win32/main_window.h"

#include <commctrl.h>

#include "kestrion_version.h"
#include "link/messages.h"
#include "link/notices.h"
#include "link/port_return.h"
#include "ui/layout.h"
#include "ui/step_panel_layout.h"
#include "win32/plot_image_file.h"
#include "win32/surface_colours.h"

namespace kestrion {

namespace {

// WM_APP to 0xBFFF; registered window messages start above.
constexpr UINT kAppRangeEnd = 0xC000;
constexpr UINT_PTR kPanelTimerId = 1;
constexpr UINT_PTR kReopenTimerId = 2;  // once, right after the window is up
constexpr UINT kPanelTickMs = 250;
constexpr UINT_PTR kPortWatchTimerId = 2;
constexpr UINT kPortWatchMs = 1000;
// Posted to itself after a pick in the port box's list.
constexpr UINT kPortPicked = WM_USER + 1;
// FILETIME counts 100 ns from 1601.
constexpr uint64_t kTicksPerMs = 10000;
// 134774 days of 86400000 ms each.
constexpr uint64_t kMsFrom1601To1970 = 11644473600000ULL;

// Null until WM_NCCREATE has stored the pointer and again after WM_NCDESTROY has cleared it.
MainWindow* windowState(HWND hWnd) {
  return reinterpret_cast<MainWindow*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
}

void onCreate(MainWindow& app, HWND hWnd) {
  app.form.setWindow(hWnd);
  app.dialogs.setOwner(hWnd);
  Win32ControlFactory factory(hWnd, app.UiWincl.hInstance);
  DoCreateRegSettingsWindow(factory);
  DoCreateCtrlPanel(factory);
  DoCreateStepPanel(factory);
  app.logic.panel().setHost(&app);
  // Without LOCALAPPDATA the runs are not kept (never in the root).
  if (!defaultRunFolderPath().empty()) {
    app.logic.panel().keepRunsIn(&app.runLibrary, std::string("kestrion ") + KESTRION_VERSION);
    // The newest runs, as the last sessions left them, once the message
    // loop runs: the window shows first, whatever the library holds.
    SetTimer(hWnd, kReopenTimerId, 0, nullptr);
  }
  // The panel counts the seconds it waits for the board by its timer, which
  // starts with the port (ticksWanted).
}

void onPaint(MainWindow& app, HWND hWnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hWnd, &ps);
  RECT client;
  GetClientRect(hWnd, &client);
  {
    GdiCanvas canvas(hdc, app.pens, &app.overlay, SIZE{client.right, client.bottom});
    app.logic.graph.GraphOnPaint(canvas);
  }
  EndPaint(hWnd, &ps);
}

}  // namespace

void MainWindow::restoreSession() {
  if (sessionFile.path().empty()) return;  // no APPDATA: nothing is kept
  PanelSwitches switches = logic.panel().switches();
  const SessionFault fault = session.restore(form, &switches);
  if (fault == SessionFault::None) {
    logic.panel().setSwitches(switches);
    return;
  }
  logic.panel().status.show("The last session " + sessionFile.path() + " " +
                            sessionFaultText(fault) +
                            "; starting without it and leaving it as it is");
}

void MainWindow::saveSession() {
  const PanelSwitches switches = logic.panel().switches();
  if (!sessionFile.path().empty()) session.save(form, &switches);
}

void MainWindow::openPort() {
  char name[8] = {};  // as much as Open Port reads
  form.GetWindowText(ID_PORT_NAME, name, sizeof name);
  lastOpenName = name;
  logic.buttonClicked(ID_OPEN_PORT);
}

void MainWindow::watchPort(const Message& m) {
  if (m.id == MSG_PORT_OPENED) {
    KillTimer(hUiWnd, kPortWatchTimerId);
    portWatch.portOpened(lastOpenName);
  } else if (m.id == MSG_MSGBOX && noticeCode(m.wParam) == Notice::PortLost) {
    if (portWatch.portLost()) SetTimer(hUiWnd, kPortWatchTimerId, kPortWatchMs, nullptr);
  }
}

void MainWindow::lookForLostPort() {
  const std::string name = portWatch.look();
  if (name.empty()) return;
  KillTimer(hUiWnd, kPortWatchTimerId);
  // No owner, as the notices: the window stays usable while it asks.
  const int answer = MessageBoxA(nullptr, portBackQuestion(name).c_str(), TXT_NOTIFICATION_CAPTION,
                                 MB_YESNO | MB_ICONQUESTION);
  // The window may have been closed while it asked.
  if (answer != IDYES || !IsWindow(hUiWnd)) return;
  form.SetDlgItemText(ID_PORT_NAME, name.c_str());
  openPort();
}

std::string MainWindow::absolutePath(const char* name) {
  char full[MAX_PATH];
  const DWORD length = GetFullPathNameA(name, sizeof full, full, nullptr);
  // When the buffer is too small, the call returns the size it needs, which is not below sizeof
  // full. That case and a failure (0) both give back the name as it came.
  return length > 0 && length < sizeof full ? std::string(full, length) : std::string(name);
}

int64_t MainWindow::wallClockMs() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  // The division drops the part below a millisecond; 116444736000000000 ticks give 0, the start of
  // 1970.
  return static_cast<int64_t>(ticks / kTicksPerMs - kMsFrom1601To1970);
}

std::string MainWindow::clockText(int64_t ms) {
  const uint64_t ticks = (static_cast<uint64_t>(ms) + kMsFrom1601To1970) * kTicksPerMs;
  // The first cast keeps the low 32 bits and the shift brings down the high ones, the reverse of
  // the joining in wallClockMs().
  const FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  FILETIME local;
  SYSTEMTIME time;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &time)) return "";
  char text[16];
  wsprintfA(text, "%02u:%02u:%02u", time.wHour, time.wMinute, time.wSecond);
  return text;
}

std::string MainWindow::localTimeText(int64_t ms) {
  // The qualified name reaches the free function; unqualified, the member would call itself.
  return kestrion::localTimeText(ms);
}

bool MainWindow::savePlot(const char* path, std::string* written) {
  if (savePlotImage(logic.graph, pens, path, files, written) != SavedPlot::Failed) return true;
  // The same notice as a failed export.
  box.show(TXT_EXPORT_FAILED, TXT_NOTIFICATION_CAPTION);
  return false;
}

// The panel's timer runs only while the logic wants ticks (a port open or an
// answer due); started again, it ticks at once, dating what follows.
void MainWindow::ticksWanted(bool wanted) {
  if (wanted) {
    logic.onTick(GetTickCount64());
    SetTimer(hUiWnd, kPanelTimerId, kPanelTickMs, nullptr);
  } else {
    KillTimer(hUiWnd, kPanelTimerId);
    // A close that waited for an experiment is asked again without a tick.
    if (closePending) PostMessageA(hUiWnd, WM_CLOSE, 0, 0);
  }
}

// Only marks the plot's rectangle as stale, background included. The drawing follows with the next
// WM_PAINT, so several changes in a row can share one paint.
void MainWindow::plotChanged() {
  const Rect& r = logic.graph.rcBckgnd;
  const RECT plot{r.left, r.top, r.right, r.bottom};
  InvalidateRect(hUiWnd, &plot, TRUE);
}

HWND UiDoCreateMainWindow(MainWindow& app, HINSTANCE hThisInstance, HINSTANCE, LPSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  WNDCLASSEXA& wc = app.UiWincl;
  wc = WNDCLASSEXA{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WindowProcedure;
  wc.hInstance = hThisInstance;
  wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  wc.hIconSm = LoadIconA(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(kSurfaceColor + 1);
  wc.lpszClassName = kWindowTitle;
  if (!RegisterClassExA(&wc)) {
    MessageBoxA(nullptr, TXT_CLASS_FAILED, TXT_CLASS_FAILED_CAPTION, MB_ICONERROR | MB_OK);
    return nullptr;
  }
  // The window's state rides along as creation data, and WM_NCCREATE keeps
  // it in the window.
  app.hUiWnd = CreateWindowExA(WS_EX_CLIENTEDGE, kWindowTitle, kWindowTitle, WS_OVERLAPPEDWINDOW,
                               CW_USEDEFAULT, CW_USEDEFAULT, kWindowWidth, kWindowHeight,
                               HWND_DESKTOP, nullptr, hThisInstance, &app);
  app.toUi.setWindow(app.hUiWnd);
  return app.hUiWnd;
}

WPARAM UiMsgLoop() {
  MSG UiMessages;
  // GetMessageA returns 0 for WM_QUIT and -1 on an error; the comparison ends the loop for both.
  while (GetMessageA(&UiMessages, nullptr, 0, 0) > 0) {
    TranslateMessage(&UiMessages);
    DispatchMessageA(&UiMessages);
  }
  return UiMessages.wParam;
}

LRESULT CALLBACK WindowProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  MainWindow* app = windowState(hWnd);
  if (app == nullptr) return DefWindowProcA(hWnd, message, wParam, lParam);

  // The application's range carries only what the communication thread
  // posts; the window logic routes it and frees what it does not keep.
  if (message >= WM_APP && message < kAppRangeEnd) {
    const Message posted{message, wParam, static_cast<uintptr_t>(lParam)};
    app->watchPort(posted);
    app->logic.onPosted(posted);
    app->loop.refresh();  // a set loaded into the form, say
    return DefWindowProcA(hWnd, message, wParam, lParam);
  }
  switch (message) {
    case WM_CREATE:
      onCreate(*app, hWnd);
      return 0;
    case WM_MOUSEMOVE:
      // The leave is told once a tracked move has been seen.
      if (!app->mouseTracked) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hWnd, 0};
        app->mouseTracked = TrackMouseEvent(&track) != 0;
      }
      app->logic.onPlotHover(static_cast<short>(LOWORD(lParam)),
                             static_cast<short>(HIWORD(lParam)));
      return 0;
    case WM_MOUSELEAVE:
      app->mouseTracked = false;
      app->logic.onPlotLeave();
      return 0;
    case WM_TIMER:
      if (wParam == kPanelTimerId) {
        app->logic.onTick(GetTickCount64());
        if (app->closePending && app->logic.mayClose()) DestroyWindow(hWnd);
      } else if (wParam == kReopenTimerId) {
        KillTimer(hWnd, kReopenTimerId);
        app->logic.panel().reopenLibrary();
      }
      if (wParam == kPortWatchTimerId) app->lookForLostPort();
      return 0;
    case WM_CLOSE:
      if (!app->logic.mayClose()) {
        app->closePending = true;
        return 0;
      }
      return DefWindowProcA(hWnd, message, wParam, lParam);
    case WM_DESTROY:
      KillTimer(hWnd, kPanelTimerId);
      KillTimer(hWnd, kPortWatchTimerId);
      app->saveSession();
      app->logic.windowClosing();
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
      return DefWindowProcA(hWnd, message, wParam, lParam);
    case WM_COMMAND:
      if (LOWORD(wParam) == ID_PORT_NAME) {
        const auto box = reinterpret_cast<HWND>(lParam);
        if (HIWORD(wParam) == CBN_DROPDOWN) app->portBox.refresh(box);
        if (HIWORD(wParam) == CBN_SELCHANGE) PostMessageA(hWnd, kPortPicked, 0, lParam);
      } else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == ID_OPEN_PORT) {
        app->openPort();
      } else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == ID_TUNE) {
        app->tune.show(app->UiWincl.hInstance, hWnd);
      } else if (HIWORD(wParam) == BN_CLICKED) {
        app->logic.buttonClicked(LOWORD(wParam));
      }
      // The Loop window follows what the form's boxes and buttons say.
      if (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == EN_CHANGE ||
          HIWORD(wParam) == CBN_SELCHANGE)
        app->loop.refresh();
      return 0;
    case kPortPicked:
      app->portBox.showPicked(reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_PAINT:
      onPaint(*app, hWnd);
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (HBRUSH surface =
              surfaceBrushFor(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam)))
        return reinterpret_cast<LRESULT>(surface);
      return DefWindowProcA(hWnd, message, wParam, lParam);
    default:
      return DefWindowProcA(hWnd, message, wParam, lParam);
  }
}

}  // namespace kestrion
