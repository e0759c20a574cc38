// Watches, on Win32, for a lost COM port's device to come back. The device
// is known by its instance ID from the listing, so that a USB adapter
// plugged in again counts under whatever COM number it gets now; the
// decision is link/port_return.h's. The window looks once a second, by its
// timer, while a lost port is awaited.
//
// Contract: UI thread only. The listing opens no port.
#pragma once

#include <string>

#include "link/port_return.h"
#include "win32/port_box.h"

namespace kestrion {

class PortWatch {
 public:
  explicit PortWatch(PortBox::Source source) : source_(std::move(source)) {}

  // The port typed as `typedName` is open: remembers its device, if the
  // listing has one for it.
  void portOpened(const std::string& typedName);
  // The open port was lost; true when its device can be watched.
  bool portLost() { return return_.portLost(); }
  // One look: the COM name that opens the device now that it is back, or
  // empty while it is awaited.
  std::string look();

 private:
  PortBox::Source source_;
  PortReturn return_;
};

}  // namespace kestrion
