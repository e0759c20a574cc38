// The main window: its client area with the 41 controls and the plot, the
// routing of clicks, paints, results and closing to the window logic, and the
// communication thread it talks to.
//
// Contract:
// - Threading: UI thread only; the communication thread reaches the window
//   only through the channel, whose posts fail once the window has closed.
// - Lifetime: show(), then startCommunication(); closing the window releases
//   the plot's points, closes the channel and emits closed(); the destructor
//   ends the communication thread if endCommunication() has not.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "linux/comm_stack.h"
#include "linux/export_files.h"
#include "linux/run_folder.h"
#include "model/run_library.h"
#include "qt/loop_window.h"
#include "qt/port_chooser.h"
#include "qt/port_return_watch.h"
#include "qt/qt_controls.h"
#include "qt/qt_file_chooser.h"
#include "qt/qt_message_box.h"
#include "qt/qt_ui_channel.h"
#include "qt/runs_dialog.h"
#include "qt/tune_dialog.h"
#include "tuning/window_tune_host.h"
#include "ui/window_logic.h"

namespace kestrion {

class MainWindow final : public QMainWindow, private PanelHost {
  Q_OBJECT

 public:
  MainWindow();
  ~MainWindow() override;

  // The panel's timer: running only while a port is open or an answer due.
  const QTimer& panelTimer() const { return panelTimer_; }
  // The runs window, once the user has opened it; null before.
  RunsDialog* runsDialog() const { return runs_; }
  // The Tune dialog, once the user has opened it; null before.
  QtTuneDialog* tuneDialog() const { return tune_; }
  // The Loop window, once the user has opened it; null before.
  LoopWindow* loopWindow() const { return loop_; }
  void startCommunication();
  void endCommunication();

  MainWindowLogic& logic() { return *logic_; }
  QtControls& controls() { return controls_; }
  QtMessageBoxView& notifications() { return boxes_; }
  PortChooser& portChooser() { return *portChooser_; }
  PortReturnWatch& portReturnWatch() { return returnWatch_; }
  // The offer to reopen a lost port that came back; null when none is open.
  QMessageBox* reopenOffer() const { return reopenOffer_.data(); }
  // The widget the controls and the plot are on: the client area. Where the
  // window is smaller than the controls need, it scrolls inside the window.
  QWidget& clientArea() { return controls_.client(); }
  QScrollArea& scroller() { return *scroller_; }
  // The file dialogs of the window and of its runs window; `chooser` stands
  // in for them from here on (a test's script), null gives them back.
  FileChooser& fileChooser() override { return *chooser_; }
  void answerDialogsWith(FileChooser* chooser) { chooser_ = chooser ? chooser : &dialogs_; }

 signals:
  void closed();
  // After the logic has handled a message from the communication thread (or
  // ignored it, as MSG_PROTO_IDLE): for observers such as tests.
  void messageHandled(unsigned id);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void onButtonClicked(int id);
  void fitOuterSizeOnce();
  void keepControlsReachable();
  void watchPort(const Message& m);
  void offerReopen(const QString& typedName);
  // Opens the Tune dialog, or raises it when it is open.
  void showTune();

  // PanelHost
  std::string absolutePath(const char* name) override;
  int64_t wallClockMs() override;
  std::string clockText(int64_t wallClockMs) override;
  std::string localTimeText(int64_t wallClockMs) override;
  void runsChanged() override;
  void showRuns() override;
  void showLoop() override;
  void plotChanged() override;
  std::vector<FileType> plotTypes() override;
  bool savePlot(const char* path, std::string* written) override;
  void ticksWanted(bool wanted) override;

  QtUiChannel toUi_;
  PosixCommStack comm_;
  PosixExportFiles files_;
  PosixRunFolder runFolder_{defaultRunFolderPath()};
  RunLibrary runLibrary_{runFolder_};
  QtMessageBoxView boxes_;
  // The panel's tick, which also paints the traces that wait for it; it
  // runs only while the logic wants ticks (a port open or an answer due).
  QTimer panelTimer_;
  QtControls controls_;
  std::unique_ptr<MainWindowLogic> logic_;
  PortChooser* portChooser_ = nullptr;  // owned by the port name box
  QScrollArea* scroller_ = nullptr;     // the central widget
  PortReturnWatch returnWatch_;
  QString lastOpenName_;  // the port box's text at the last Open Port
  QPointer<QMessageBox> reopenOffer_;
  bool outerSizeFitted_ = false;
  // A close waits for an experiment's set in force to go back.
  bool closePending_ = false;
  RunsDialog* runs_ = nullptr;  // a child of the window
  std::unique_ptr<WindowTuneHost> tuneHost_;
  QtTuneDialog* tune_ = nullptr;  // a child of the window
  LoopWindow* loop_ = nullptr;    // likewise
  QElapsedTimer clock_;
  QtFileChooser dialogs_{this};
  FileChooser* chooser_ = &dialogs_;
};

}  // namespace kestrion
