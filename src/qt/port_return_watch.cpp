#include "qt/port_return_watch.h"

#include <sys/stat.h>

#include <filesystem>

#include "linux/port_list.h"
#include "linux/port_names.h"

namespace kestrion {

namespace {

constexpr int kCheckMs = 1000;

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;  // follows links: a dangling one is gone
}

}  // namespace

PortReturnWatch::PortReturnWatch(QObject* parent) : QObject(parent) {
  timer_.setInterval(kCheckMs);
  connect(&timer_, &QTimer::timeout, this, &PortReturnWatch::check);
}

void PortReturnWatch::portOpened(const QString& typedName) {
  timer_.stop();
  typedName_ = typedName;
  const std::string device = devicePathFor(typedName.toUtf8().constData(), defaultAliasFolder());
  path_.clear();
  if (device.empty()) return;  // SIM, or a name that leads to no device
  const std::string byId = byIdPathOf(device, byIdFolder_);
  byId_ = !byId.empty();
  path_ = byId_ ? byId : device;
}

void PortReturnWatch::portLost() {
  if (path_.empty()) return;
  goneSeen_ = false;
  timer_.start();
}

void PortReturnWatch::check() {
  if (!exists(path_)) {
    goneSeen_ = true;
    return;
  }
  if (!goneSeen_) return;
  timer_.stop();
  // A USB adapter may come back under another number (ttyUSB1): its stable
  // path says which.
  std::error_code error;
  const std::string device = std::filesystem::canonical(path_, error).string();
  const std::string name = error ? std::string() : typedNameOf(device, defaultAliasFolder());
  emit returned(byId_ && !name.empty() ? QString::fromStdString(name) : typedName_);
}

}  // namespace kestrion
