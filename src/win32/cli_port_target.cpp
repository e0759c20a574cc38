// kestrion-cli's port on Windows: SIM, or a COM port as COMn or \\.\COMn.
#include <cctype>

#include "cli/port_target.h"
#include "link/port_by_name.h"
#include "link/port_identity.h"
#include "win32/port_list.h"
#include "win32/win_api.h"

namespace kestrion::cli {

namespace {

// Turns the port a user typed into the name to open, and can explain a failed open afterwards.
// Both entry points keep the typed text for error messages and pass the bare name to resolve(),
// which fills openName_ once the form is accepted. whyOpenFailed() works from openName_, so it has
// an answer only after a resolve.
class Win32PortTarget final : public PortTarget {
 public:
  bool resolvePort(const std::string& name, std::string& error) override {
    shownName_ = name;
    return resolve(name, error);
  }

  bool resolveDevice(const std::string& path, std::string& error) override {
    shownName_ = path;
    const std::string prefix = "\\\\.\\";
    // "\\.\COM12" loses its four leading characters and goes on as "COM12"; a path without them
    // goes on whole.
    return resolve(path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path,
                   error);
  }

  std::string whyOpenFailed() const override {
    if (isSimPortName(openName_.c_str())) return "";
    switch (comPortUse(openName_)) {
      case ComPortUse::Held:
        return openName_ + ": held by another program";
      case ComPortUse::Missing:
        return openName_ + ": no such port (kestrion-cli ports lists them)";
      default:
        return "";
    }
  }

 private:
  bool resolve(const std::string& name, std::string& error) {
    if (isSimPortName(name.c_str())) {
      openName_ = name;
      return true;
    }
    if (!isComPortName(name)) {
      error = "unknown port " + shownName_ + " (SIM, or a COM port: COM1 to COM256)";
      return false;
    }
    openName_ = name;
    for (char& c : openName_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Found without opening it: an open may raise the modem lines, and some
    // boards restart when DTR rises.
    char device[512];
    // Only "file not found" proves the port absent. After another failure, such as a buffer too
    // small for the device's target, the name is accepted and the open itself decides.
    if (QueryDosDeviceA(openName_.c_str(), device, sizeof device) == 0 &&
        GetLastError() == ERROR_FILE_NOT_FOUND) {
      error = "unknown port " + shownName_ + ": there is no " + openName_ +
              " (kestrion-cli ports lists the ports)";
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<PortTarget> makePortTarget() {
  return std::make_unique<Win32PortTarget>();
}

}  // namespace kestrion::cli
