/*
 * Two flags turn repeated presence checks into one answer: a loss arms the watch, an absent look
 * marks it, the next present look ends it.
 */
#include "link/port_return.h"

#include <utility>

namespace kestrion {

void PortReturn::portOpened(std::string typedName, std::string device) {
  typedName_ = std::move(typedName);
  device_ = std::move(device);
  watching_ = false;
}

bool PortReturn::portLost() {
  watching_ = !device_.empty();
  // An absence seen after an earlier loss must not count for this one.
  goneSeen_ = false;
  return watching_;
}

PortLook PortReturn::look(bool present) {
  if (!watching_) return PortLook::Waiting;
  if (!present) {
    goneSeen_ = true;
    return PortLook::Waiting;
  }
  // After a loss, looks of true, false, true get past here only on the third.
  if (!goneSeen_) return PortLook::Waiting;
  watching_ = false;
  return PortLook::Back;
}

std::string portBackQuestion(const std::string& name) {
  return "The port " + name + " is back. Open it again?";
}

}  // namespace kestrion
