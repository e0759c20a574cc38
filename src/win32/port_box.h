// The port box on Win32: at the port name's place and size, a drop-down
// combo box that lists the COM ports found and SIM (link/com_ports.h),
// listed afresh each time it drops down, so that a port plugged in while
// the program runs shows up; a pick puts the port's name alone in the box,
// and any name can still be typed. The form reads and writes it by its
// identifier like the edit box it replaces.
//
// Contract: UI thread only. The list comes from `source` (SetupAPI in the
// window, a fixed list in tests), never on a timer.
#pragma once

#include <functional>
#include <vector>

#include "link/com_ports.h"
#include "ui/layout.h"
#include "win32/win_api.h"

namespace kestrion {

class PortBox {
 public:
  using Source = std::function<bool(std::vector<ComPort>&)>;
  explicit PortBox(Source source) : source_(std::move(source)) {}

  // Lists the ports again into `combo`, keeping the text it shows.
  void refresh(HWND combo);
  // After the list's selection changed (posted, so that the combo box has
  // put the entry's text in): the chosen port's name alone in the box.
  void showPicked(HWND combo);

 private:
  Source source_;
  std::vector<PortChoice> choices_;
};

// The combo box for the layout row `spec` (the port name's), its field
// `spec.height` high like the edit box it stands for.
HWND createPortBox(HWND parent, HINSTANCE instance, const ControlSpec& spec);

}  // namespace kestrion
