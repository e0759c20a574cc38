// The "Runs" window on Win32: a plain top-level window, not modal, with a
// list view of one row a run (number, time, settings, metrics), a check box a
// row that shows or hides the run in the plot's overlay, and a button that
// removes the selected runs.
//
// Contract: UI thread only. The window reads the panel's history at each
// reload() and changes it only through the history; `changed` runs after the
// user showed, hid or removed runs. Closing the window hides it.
#pragma once

#include <functional>
#include <string>

#include "ui/step_panel.h"
#include "win32/win_api.h"

namespace kestrion {

class RunsWindow {
 public:
  RunsWindow(StepPanel& panel, std::function<std::string(int64_t)> clockText,
             std::function<void()> changed)
      : panel_(panel), clockText_(std::move(clockText)), changed_(std::move(changed)) {}
  ~RunsWindow();
  RunsWindow(const RunsWindow&) = delete;
  RunsWindow& operator=(const RunsWindow&) = delete;

  // Creates the window on first use, then shows and raises it.
  void show(HINSTANCE instance, HWND owner);
  // Shows the history as it is now; nothing while the window does not exist.
  void reload();

  HWND window() const { return window_; }

 private:
  static LRESULT CALLBACK procedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  void create(HINSTANCE instance, HWND owner);
  void onCheckChanged(int row);
  void removeSelected();
  void layout();

  StepPanel& panel_;
  std::function<std::string(int64_t)> clockText_;
  std::function<void()> changed_;
  HWND window_ = nullptr;
  HWND list_ = nullptr;
  HWND remove_ = nullptr;
  bool loading_ = false;
};

}  // namespace kestrion
