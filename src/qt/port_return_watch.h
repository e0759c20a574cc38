// Watches for a lost port to come back. When the open port is lost, the
// device it led to is looked for once a second: by its stable path under
// /dev/serial/by-id when it has one (a USB adapter plugged in again, under
// whatever ttyUSBn it gets), else by the path the typed name leads to (a
// board's alias). Once that path has gone and is there again, returned()
// is emitted, once (link/port_return.h decides).
//
// Contract: UI thread only. The check is one stat() a second, and only
// while a lost port is awaited.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <string>

#include "link/port_return.h"

namespace kestrion {

class PortReturnWatch final : public QObject {
  Q_OBJECT

 public:
  explicit PortReturnWatch(QObject* parent = nullptr);

  // Where stable paths are looked for (tests point it elsewhere).
  void setByIdFolder(std::string folder) { byIdFolder_ = std::move(folder); }

  // The port typed as `typedName` is open: remembers what to watch for.
  void portOpened(const QString& typedName);
  // The open port was lost: starts watching, if anything can be watched.
  void portLost();
  bool watching() const { return timer_.isActive(); }

 signals:
  // The lost device is back; `typedName` opens it.
  void returned(const QString& typedName);

 private:
  void check();

  std::string byIdFolder_ = "/dev/serial/by-id";
  PortReturn return_;  // its device is the path watched
  bool byId_ = false;  // the path is a stable path
  QTimer timer_;
};

}  // namespace kestrion
