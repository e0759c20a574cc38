/*
 * Creates the dialog's window on the first show and passes its close, timer and click messages to
 * the model. The view gets its window and the controls are made before the model, and the timer
 * starts last. Until the model exists, every message gets the default handling.
 */
#include "win32/tune_window.h"

#include "tuning/tune_dialog_layout.h"
#include "win32/owned_window.h"

namespace kestrion {

namespace {

constexpr const char* kClassName = "KestrionTune";
constexpr UINT_PTR kTickTimerId = 1;
// The progress line counts the seconds left by this tick.
constexpr UINT kTickMs = 250;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

}  // namespace

TuneWindow::~TuneWindow() {
  if (window_ != nullptr) KillTimer(window_, kTickTimerId);
  destroyOwnedWindow(window_);
}

void TuneWindow::create(HINSTANCE instance, HWND owner) {
  RECT outer{0, 0, kTuneDialogWidth, kTuneDialogHeight};
  // The layout's width and height are for the client area. The call widens the rectangle by the
  // caption and borders, which moves left and top below zero, so the outer size is right minus
  // left and bottom minus top.
  AdjustWindowRectEx(&outer, kStyle, FALSE, 0);
  window_ = createOwnedWindow(instance, owner, kClassName, procedure, kTuneDialogTitle, kStyle,
                              CW_USEDEFAULT, CW_USEDEFAULT, outer.right - outer.left,
                              outer.bottom - outer.top, this);
  if (window_ == nullptr) return;
  view_.setWindow(window_);
  Win32ControlFactory factory(window_, instance);
  DoCreateTuneDialog(factory);
  model_ = std::make_unique<TuneDialog>(view_, host_);
  SetTimer(window_, kTickTimerId, kTickMs, nullptr);
}

void TuneWindow::show(HINSTANCE instance, HWND owner) {
  if (window_ == nullptr) create(instance, owner);
  // A failed creation leaves window_ null, so the next show tries again.
  if (window_ == nullptr) return;
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
}

LRESULT CALLBACK TuneWindow::procedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<TuneWindow*>(windowObject(hWnd, message, lParam));
  if (self == nullptr || self->model_ == nullptr)
    return DefWindowProcA(hWnd, message, wParam, lParam);
  switch (message) {
    case WM_CLOSE:
      self->model_->closing();
      // The default handling of WM_CLOSE would destroy the window and leave window_ stale; hidden,
      // it can be shown again.
      ShowWindow(hWnd, SW_HIDE);
      return 0;
    case WM_TIMER:
      if (wParam == kTickTimerId) self->model_->tick(GetTickCount64());
      return 0;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) self->model_->onClick(LOWORD(wParam));
      return 0;
    default:
      return DefWindowProcA(hWnd, message, wParam, lParam);
  }
}

}  // namespace kestrion
