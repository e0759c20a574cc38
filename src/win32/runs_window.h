// The "Runs" window on Win32: a plain top-level window, not modal, with a
// list view of the runs table (ui/runs_table.h), one row a run with its set
// and figures, a check box a row that shows or hides the run in the plot's
// overlay, sorting by a click on a column's head, and the buttons Open run…
// (the common Open dialog), Put in form, Export table… and Save report… (the
// report page of the runs shown, PNG or SVG; both through the common Save
// dialog) and Remove run, with the Tvz box for files that carry none and the
// switch that keeps new runs in the library.
//
// Contract: UI thread only. The window reads the panel's history at each
// reload() and changes it only through the panel; `changed` runs after the
// user showed, hid, removed or opened runs. Closing the window hides it.
#pragma once

#include <functional>
#include <string>

#include "model/export_files.h"
#include "ui/runs_table.h"
#include "ui/step_panel.h"
#include "win32/file_chooser.h"
#include "win32/win_api.h"

namespace kestrion {

class RunsWindow {
 public:
  // `dialogs` are the panel host's file dialogs; while this window asks
  // through them, they belong to it, so that it keeps the front when they
  // close.
  RunsWindow(StepPanel& panel, std::function<std::string(int64_t)> clockText,
             std::function<void()> changed, ExportFiles& files, Win32FileChooser& dialogs)
      : panel_(panel),
        changed_(std::move(changed)),
        files_(files),
        dialogs_(dialogs),
        model_(std::move(clockText)) {}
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
  void onCommand(int id);
  void onCheckChanged(int row);
  void onColumnClick(int column);
  std::vector<unsigned> selectedRuns() const;
  void removeSelected();
  void openRun();
  void putInForm();
  void exportTable();
  void saveReport();
  void layout();

  StepPanel& panel_;
  std::function<void()> changed_;
  ExportFiles& files_;
  Win32FileChooser& dialogs_;
  RunsTable model_;
  HWND window_ = nullptr;
  HWND list_ = nullptr;
  HWND remove_ = nullptr, open_ = nullptr, tvzLabel_ = nullptr, tvz_ = nullptr, keepRuns_ = nullptr,
       putInForm_ = nullptr, export_ = nullptr, report_ = nullptr;
  bool loading_ = false;
};

}  // namespace kestrion
