// The list of ports found, offered in the port name box: a drop-down arrow
// inside the box opens a menu of the serial ports present and the running
// boards, listed afresh each time it opens, and a pick puts the name in the
// box. The box stays an edit box where any name can be typed; a completer
// completes the same names inline as the user types, listed afresh when the box
// takes the focus. A port plugged in while the program runs shows up at the next
// opening.
//
// Contract: UI thread only. A listing reads /proc and /sys (milliseconds),
// so it runs on those two events only, never on a timer.
#pragma once

#include <QLineEdit>
#include <QMenu>
#include <QObject>
#include <QStringListModel>
#include <vector>

#include "linux/port_list.h"

namespace kestrion {

class PortChooser final : public QObject {
 public:
  // Attaches to `nameBox`, which outlives this object.
  explicit PortChooser(QLineEdit& nameBox);

  QMenu& menu() { return menu_; }
  // Lists the ports again and rebuilds the menu and the completer's names.
  void refresh();
  // What the menu shows for `port`: its name and what identifies it.
  static QString describe(const PortInfo& port);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Lists the ports into `ports` and the completer; returns the names offered.
  QStringList listNames(std::vector<PortInfo>& ports);

  QLineEdit& nameBox_;
  QMenu menu_;
  QStringListModel names_;
};

}  // namespace kestrion
