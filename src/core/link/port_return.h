// Whether a lost port's device is back: the logic both windows share. The
// window says which device the open port leads to (a stable path on Linux,
// the device instance ID on Windows), that the port was lost, and then,
// once a second, whether that device is present; the device counts as
// back once it has been seen gone and then present again, and that is
// told once.
//
// Contract:
// - portOpened: remembers the typed name and the device (empty: nothing
//   can be watched, as for SIM) and stops any watch.
// - portLost: starts watching when there is a device; false when not.
// - look: Back once per loss; watching ends with it.
// - portBackQuestion: the offer both windows make for the port `name`.
// - Threading: the caller's; no clock of its own.
#pragma once

#include <string>

namespace kestrion {

enum class PortLook { Waiting, Back };

class PortReturn {
 public:
  void portOpened(std::string typedName, std::string device);
  bool portLost();
  PortLook look(bool present);

  bool watching() const { return watching_; }
  const std::string& typedName() const { return typedName_; }
  const std::string& device() const { return device_; }

 private:
  std::string typedName_;
  std::string device_;
  bool watching_ = false;
  bool goneSeen_ = false;
};

// "The port COM5 is back. Open it again?"
std::string portBackQuestion(const std::string& name);

}  // namespace kestrion
