// The Tune dialog on Win32: a modeless top-level window, owned by the main
// window, whose controls are made from the dialog's table
// (tuning/tune_dialog_layout.h) by the main window's control factory and
// whose model (tuning/tune_dialog.h) does the work.
//
// Contract: UI thread only. Closing the window hides it and stops a run in
// progress, so the set in force goes back on the board; the window lives
// until the TuneWindow does.
#pragma once

#include <memory>

#include "tuning/tune_dialog.h"
#include "win32/win_api.h"
#include "win32/win_views.h"

namespace kestrion {

class TuneWindow {
 public:
  explicit TuneWindow(TuneDialogHost& host) : host_(host) {}
  ~TuneWindow();
  TuneWindow(const TuneWindow&) = delete;
  TuneWindow& operator=(const TuneWindow&) = delete;

  // Creates the window on first use, then shows and raises it.
  void show(HINSTANCE instance, HWND owner);

  HWND window() const { return window_; }
  TuneDialog* model() const { return model_.get(); }

 private:
  static LRESULT CALLBACK procedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  void create(HINSTANCE instance, HWND owner);

  TuneDialogHost& host_;
  Win32FormView view_;
  std::unique_ptr<TuneDialog> model_;
  HWND window_ = nullptr;
};

}  // namespace kestrion
