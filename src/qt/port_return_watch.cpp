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
  const std::string name = typedName.toUtf8().constData();
  // Empty for SIM, or a name that leads to no device: nothing to watch.
  const std::string device = devicePathFor(name.c_str(), defaultAliasFolder());
  const std::string byId = device.empty() ? std::string() : byIdPathOf(device, byIdFolder_);
  byId_ = !byId.empty();
  return_.portOpened(name, byId_ ? byId : device);
}

void PortReturnWatch::portLost() {
  if (return_.portLost()) timer_.start();
}

void PortReturnWatch::check() {
  const std::string& path = return_.device();
  if (return_.look(exists(path)) != PortLook::Back) return;
  timer_.stop();
  // A USB adapter may come back under another number (ttyUSB1): its stable
  // path says which.
  std::error_code error;
  const std::string device = std::filesystem::canonical(path, error).string();
  const std::string name = error ? std::string() : typedNameOf(device, defaultAliasFolder());
  emit returned(QString::fromStdString(byId_ && !name.empty() ? name : return_.typedName()));
}

}  // namespace kestrion
