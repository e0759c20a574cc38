// What the command line names as the port, made into a name that the
// communication thread's MSG_OPEN_PORT takes.
//
// Contract:
// - --port NAME is checked against the port names before anything opens:
//   SIM, the device families and the aliases of port_names.h, at most 6
//   characters as the window takes them.
// - --device PATH gets an alias of its own (DEV0..DEV99 in the user's alias
//   folder) for as long as the PortTarget lives, since the thread opens
//   names, not paths.
// - Errors: resolve() returns false with a one-line reason.
// - Threading: main thread only.
#pragma once

#include <string>

namespace kestrion::cli {

class PortTarget {
 public:
  PortTarget() = default;
  ~PortTarget();
  PortTarget(const PortTarget&) = delete;
  PortTarget& operator=(const PortTarget&) = delete;

  bool resolvePort(const std::string& name, std::string& error);
  bool resolveDevice(const std::string& path, std::string& error);

  const std::string& openName() const { return openName_; }    // for MSG_OPEN_PORT
  const std::string& shownName() const { return shownName_; }  // for messages
  // Why the device does not open, found by trying it once more: held by
  // another program, no permission (the dialout group), not a serial device,
  // or the system's reason. Empty for SIM, or when it opens now. Ask only
  // after a failed open: an open of a real port raises its modem lines.
  std::string whyOpenFailed() const;

 private:
  bool checkDevice(const std::string& path, std::string& error);

  std::string openName_, shownName_;
  std::string devicePath_;           // what the name stands for; empty for SIM
  std::string aliasFolder_, alias_;  // the alias made for --device
};

// The longest port name the window takes.
constexpr std::size_t kMaxPortName = 6;

}  // namespace kestrion::cli
