// What the command line names as the port, made into a name that the
// communication thread's MSG_OPEN_PORT takes. Each system has its own
// (src/linux/cli_port_target.cpp, src/win32/cli_port_target.cpp).
//
// Contract:
// - --port NAME is checked against the port names before anything opens:
//   SIM, and the system's serial port names, at most 6 characters as the
//   window takes them.
// - --device PATH: on Linux any serial device, which gets an alias of its
//   own (DEV0..DEV99 in the user's alias folder) for as long as the
//   PortTarget lives, since the thread opens names, not paths; on Windows a
//   COM port as \\.\COMn or COMn.
// - Errors: resolve...() returns false with a one-line reason.
// - Threading: main thread only.
#pragma once

#include <memory>
#include <string>

namespace kestrion::cli {

class PortTarget {
 public:
  virtual ~PortTarget() = default;

  virtual bool resolvePort(const std::string& name, std::string& error) = 0;
  virtual bool resolveDevice(const std::string& path, std::string& error) = 0;

  const std::string& openName() const { return openName_; }    // for MSG_OPEN_PORT
  const std::string& shownName() const { return shownName_; }  // for messages
  // Why the device does not open, found by trying it once more: held by
  // another program, no permission, not a serial device, or the system's
  // reason. Empty for SIM, or when it opens now. Ask only after a failed
  // open.
  virtual std::string whyOpenFailed() const = 0;

 protected:
  std::string openName_, shownName_;
};

// This system's port target.
std::unique_ptr<PortTarget> makePortTarget();

// The longest port name the window takes.
constexpr std::size_t kMaxPortName = 6;

}  // namespace kestrion::cli
