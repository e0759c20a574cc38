/*
 * Shows the logic's drawing in a resizable window whose handle, null until the first show(),
 * decides whether there is anything to refresh. Clicks on the radio buttons and calls to refresh()
 * go to the logic first and, when it reports a change, invalidate the drawing's rectangle; the
 * WM_PAINT that follows does the drawing. Closing only hides the window, so its handle and buttons
 * serve the next show().
 */
#include "win32/loop_window.h"

#include <utility>

#include "win32/owned_window.h"

namespace kestrion {

namespace {

constexpr const char* kClassName = "KestrionLoop";
constexpr int kBodeId = 1;
constexpr int kNyquistId = 2;
constexpr int kButtonRow = 28;  // the radio buttons' row above the drawing
constexpr int kMargin = 8;

}  // namespace

LoopWindow::~LoopWindow() {
  destroyOwnedWindow(window_);
}

void LoopWindow::create(HINSTANCE instance, HWND owner) {
  // The client holds the button row and the drawing at its opening size.
  RECT outer{0, 0, kLoopWindowArea.right + 2 * kMargin,
             kLoopWindowArea.bottom + kButtonRow + kMargin};
  // Grows the client rectangle by the frame and title bar, which makes left and top negative; the
  // window's size is therefore taken as right - left and bottom - top.
  AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, FALSE, 0);
  POINT at{kLoopWindowLeft, kLoopWindowTop};
  ClientToScreen(owner, &at);
  window_ = createOwnedWindow(instance, owner, kClassName, procedure, "Loop",
                              WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, at.x, at.y,
                              outer.right - outer.left, outer.bottom - outer.top, this);
  if (window_ == nullptr) return;
  const auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
  int x = kMargin;
  for (const auto& [id, caption] : {std::pair{kBodeId, "Bode"}, std::pair{kNyquistId, "Nyquist"}}) {
    // WS_GROUP on the first button only, so that both form one group and a click on one clears the
    // other.
    const DWORD group = id == kBodeId ? WS_GROUP : 0;
    HWND button = CreateWindowExA(
        0, "BUTTON", caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | group, x, 6,
        80, 18, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    SendMessageA(button, WM_SETFONT, font, FALSE);
    x += 90;
  }
  CheckRadioButton(window_, kBodeId, kNyquistId,
                   logic_.view() == LoopView::Bode ? kBodeId : kNyquistId);
}

void LoopWindow::show(HINSTANCE instance, HWND owner) {
  if (window_ == nullptr) create(instance, owner);
  // Still null when creation failed; the next show() tries again.
  if (window_ == nullptr) return;
  refresh();
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
}

// A client of 400 by 300 gives 8, 28, 392, 292; a very small one gives an empty or inverted
// rectangle, which paint() checks for.
RECT LoopWindow::drawingRect() const {
  RECT client{};
  GetClientRect(window_, &client);
  return RECT{kMargin, kButtonRow, client.right - kMargin, client.bottom - kMargin};
}

void LoopWindow::refresh() {
  // The handle is tested first, so that update() is not called without a window; show() calls
  // refresh() once there is one.
  if (window_ == nullptr || !logic_.update()) return;
  const RECT drawing = drawingRect();
  InvalidateRect(window_, &drawing, FALSE);
}

void LoopWindow::choose(LoopView view) {
  if (!logic_.setView(view)) return;
  const RECT drawing = drawingRect();
  InvalidateRect(window_, &drawing, FALSE);
}

// Drawn off screen and copied in one piece, so that a redraw does not
// flicker through the white of the frame.
void LoopWindow::paint() {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(window_, &ps);
  const RECT drawing = drawingRect();
  const int width = drawing.right - drawing.left, height = drawing.bottom - drawing.top;
  HDC memory = width > 0 && height > 0 ? CreateCompatibleDC(hdc) : nullptr;
  HBITMAP bitmap = memory != nullptr ? CreateCompatibleBitmap(hdc, width, height) : nullptr;
  if (bitmap != nullptr) {
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    HGDIOBJ oldFont = SelectObject(memory, GetStockObject(DEFAULT_GUI_FONT));
    {
      // The canvas must go before the copy: its end draws a dashed run still pending and gives the
      // memory context its own pen back.
      GdiCanvas canvas(memory, pens_);
      logic_.draw(canvas, Rect{0, 0, width, height});
    }
    BitBlt(hdc, drawing.left, drawing.top, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, oldFont);
    // The bitmap has to leave the context first, since GDI does not delete one that is still
    // selected.
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
  }
  if (memory != nullptr) DeleteDC(memory);
  EndPaint(window_, &ps);
}

LRESULT CALLBACK LoopWindow::procedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<LoopWindow*>(windowObject(hWnd, message, lParam));
  if (self == nullptr) return DefWindowProcA(hWnd, message, wParam, lParam);
  switch (message) {
    case WM_SIZE:
      InvalidateRect(hWnd, nullptr, TRUE);
      return 0;
    case WM_PAINT:
      self->paint();
      return 0;
    case WM_CLOSE:
      ShowWindow(hWnd, SW_HIDE);
      return 0;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kBodeId) self->choose(LoopView::Bode);
      if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kNyquistId)
        self->choose(LoopView::Nyquist);
      return 0;
    default:
      return DefWindowProcA(hWnd, message, wParam, lParam);
  }
}

}  // namespace kestrion
