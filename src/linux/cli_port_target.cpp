// kestrion-cli's port on Linux: port names as the window takes them, and any
// serial device through an alias of its own.
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/port_target.h"
#include "link/port_by_name.h"
#include "linux/port_names.h"

namespace kestrion::cli {

namespace {

// Turns what the user named into a name to open: resolvePort takes short port names, and
// resolveDevice finds or makes an alias for a device path. Both set shownName_ and openName_, and
// go through checkDevice, which records the device in devicePath_, except for the simulated port.
// After a failed open, whyOpenFailed probes that device for a reason.
class LinuxPortTarget final : public PortTarget {
 public:
  LinuxPortTarget() = default;
  ~LinuxPortTarget() override;
  LinuxPortTarget(const LinuxPortTarget&) = delete;
  LinuxPortTarget& operator=(const LinuxPortTarget&) = delete;

  bool resolvePort(const std::string& name, std::string& error) override;
  bool resolveDevice(const std::string& path, std::string& error) override;
  // An open of a real port raises its modem lines.
  std::string whyOpenFailed() const override;

 private:
  bool checkDevice(const std::string& path, std::string& error);

  std::string devicePath_;           // what the name stands for; empty for SIM
  std::string aliasFolder_, alias_;  // the alias made for --device
};

LinuxPortTarget::~LinuxPortTarget() {
  // An alias made here lasts only as long as this object, so the object must live until openName_
  // is no longer needed.
  if (!alias_.empty()) removeAlias(aliasFolder_, alias_);
}

// Needs shownName_ set beforehand, because the error text quotes it. devicePath_ changes only on
// success.
bool LinuxPortTarget::checkDevice(const std::string& path, std::string& error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    error = "unknown port " + shownName_ + ": " + path + ": " + std::strerror(errno);
    return false;
  }
  devicePath_ = path;
  return true;
}

std::string LinuxPortTarget::whyOpenFailed() const {
  if (devicePath_.empty()) return "";
  const std::string& path = devicePath_;
  // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps the device
  // from becoming the controlling terminal.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, since building the strings below may change errno.
    const int e = errno;
    // EBUSY comes from a holder that claimed the terminal exclusively; the flock below finds one
    // that only took the lock.
    if (e == EBUSY) return path + ": held by another program (fuser " + path + " names it)";
    if (e == EACCES)
      return path +
             ": permission denied: add yourself to the group dialout "
             "(sudo usermod -aG dialout \"$USER\") and log in again";
    return path + ": " + std::strerror(e);
  }
  std::string why;
  termios line{};
  // The order matters: the lock comes first so that settings are not written to a port in use, and
  // tcgetattr fills the line that tcsetattr writes back unchanged. If all three succeed, the
  // result is empty: no reason was found.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    why = path + ": held by another program (kestrion or kestrion-cli has it open)";
  else if (tcgetattr(fd, &line) != 0)
    why = path +
          " is not a serial device (its line settings cannot be read: " + std::strerror(errno) +
          ")";
  else if (tcsetattr(fd, TCSANOW, &line) != 0)
    why = path + ": its line settings cannot be set: " + std::strerror(errno);
  close(fd);
  return why;
}

bool LinuxPortTarget::resolvePort(const std::string& name, std::string& error) {
  shownName_ = name;
  openName_ = name;
  // No device stands behind this name, so devicePath_ stays empty and whyOpenFailed has nothing to
  // say.
  if (isSimPortName(name.c_str())) return true;
  if (name.size() > kMaxPortName) {
    // /dev/ttyUSB0 typed as ttyUSB0 is one too many for the window's box.
    const bool ttyForm = name.compare(0, 3, "tty") == 0 && name.find('/') == std::string::npos;
    // ttyUSB0 has 7 characters, so the hint drops "tty" and offers USB0, or --device /dev/ttyUSB0.
    // A name holding a '/' gets only the general hint.
    error = "unknown port " + name + ": a port name has at most 6 characters (" +
            (ttyForm ? "type " + name.substr(3) + ", or use --device /dev/" + name
                     : std::string("or use --device PATH")) +
            ")";
    return false;
  }
  PortProblem problem = PortProblem::None;
  const std::string path = devicePathFor(name.c_str(), defaultAliasFolder(), &problem);
  if (path.empty()) {
    // A stale board, a folder others may enter, no tty: said as such.
    if (problem == PortProblem::BadName || problem == PortProblem::NoSuchAlias)
      error = "unknown port " + name +
              " (SIM, USB0, ACM0, S0, COM1, ttyS0, or the alias kestrion-board prints)";
    else
      error = portProblemText(problem, name.c_str(), defaultAliasFolder());
    return false;
  }
  return checkDevice(path, error);
}

bool LinuxPortTarget::resolveDevice(const std::string& path, std::string& error) {
  shownName_ = path;
  std::string absolute = path;
  // The alias lies in another folder, where a relative path would mean something else: ttyUSB0
  // given in /dev becomes /dev/ttyUSB0.
  if (absolute.empty() || absolute[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) {
      error = path + ": " + std::strerror(errno);
      return false;
    }
    absolute = std::string(cwd) + "/" + path;
  }
  // Checked before the alias folder is touched, so a missing device gets no alias.
  if (!checkDevice(absolute, error)) return false;
  aliasFolder_ = defaultAliasFolder();
  if (!prepareAliasFolder(aliasFolder_)) {
    error = "cannot use the alias folder " + aliasFolder_ + " for " + path;
    return false;
  }
  // One left behind for this same device serves again.
  const AliasLink link = linkFirstFreeName(aliasFolder_, "DEV", absolute, true);
  if (!link.name.empty()) {
    openName_ = link.name;
    // Only a link made by this call is remembered for removal; one that was reused stays in place
    // after this object ends.
    if (link.made) alias_ = link.name;
    return true;
  }
  error = "cannot make an alias in " + aliasFolder_ + " for " + path;
  return false;
}

}  // namespace

std::unique_ptr<PortTarget> makePortTarget() {
  return std::make_unique<LinuxPortTarget>();
}

}  // namespace kestrion::cli
