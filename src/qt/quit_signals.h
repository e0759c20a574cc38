// The termination signals a terminal or a session sends (SIGTERM from kill,
// SIGHUP when the terminal closes, SIGINT from Ctrl-C), turned into a Qt
// signal on the UI thread, so that the program can end the way a window
// close ends it: the communication thread ended and the session kept.
//
// Contract:
// - The handler only writes one byte into a non-blocking socket pair (no Qt
//   call, errno kept); a notifier on the UI thread reads it and emits
//   requested(). Signals that arrive together may give one requested().
// - A signal ignored when the program started (nohup, a background job of a
//   script) stays ignored.
// - One instance a process, made on the UI thread after the application
//   object. Errors: when the socket pair or a handler cannot be set up,
//   active() is false, the reason is on stderr, and the signals keep the
//   action they had.
// - The destructor puts back the actions that were there before.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <csignal>
#include <memory>

namespace kestrion {

class QuitSignals final : public QObject {
  Q_OBJECT

 public:
  QuitSignals();
  ~QuitSignals() override;
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  bool active() const { return notifier_ != nullptr; }

 signals:
  // One of the signals arrived; signalNumber is the last one read.
  void requested(int signalNumber);

 private:
  void readPending();
  void uninstall();

  static constexpr int kCount = 3;
  int sockets_[2] = {-1, -1};  // [0] read on the UI thread, [1] written by the handler
  struct sigaction previous_[kCount] = {};
  int installed_ = 0;  // how many of the handlers are in place
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace kestrion
