// The "Loop" window on Win32: a top-level window of its own class, not
// modal, owned by the main window, with Bode / Nyquist radio buttons above
// the drawing of the Loop window's logic (ui/loop_window.h) on GDI.
//
// Contract: UI thread only. refresh() has the logic read the form and the
// runs again and repaints the drawing when what it draws changed (nothing
// while the window does not exist); the main window calls it when a box, a
// button or the runs change. Closing the window hides it.
#pragma once

#include "ui/loop_window.h"
#include "win32/gdi_canvas.h"
#include "win32/win_api.h"

namespace kestrion {

class LoopWindow {
 public:
  LoopWindow(FormView& form, StepPanel& panel) : logic_(form, panel) {}
  ~LoopWindow();
  LoopWindow(const LoopWindow&) = delete;
  LoopWindow& operator=(const LoopWindow&) = delete;

  // Creates the window on first use, then shows and raises it.
  void show(HINSTANCE instance, HWND owner);
  void refresh();

  HWND window() const { return window_; }
  const LoopWindowLogic& logic() const { return logic_; }

 private:
  static LRESULT CALLBACK procedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  void create(HINSTANCE instance, HWND owner);
  void choose(LoopView view);
  // The drawing below the buttons, in client coordinates.
  RECT drawingRect() const;
  void paint();

  LoopWindowLogic logic_;
  PenCache pens_;
  HWND window_ = nullptr;
};

}  // namespace kestrion
