/*
 * Turns a port name or a device path into the short name to open. A port name is looked up and its
 * device checked; a device path gets a symlink in the alias folder, and the link's name becomes
 * openName_. alias_ is set only for a link this object made, and that is what the destructor goes
 * by.
 */
#include "port_target.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "port_by_name.h"
#include "port_names.h"

namespace kestrion::cli {

namespace {

constexpr int kMaxDeviceAliases = 100;

// readlink adds no terminating zero, so the string is built from the returned length. Failure
// gives an empty string, which never equals an absolute path.
std::string linkTarget(const std::string& link) {
  char buf[PATH_MAX];
  const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
  return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace

// A link found already in place leaves alias_ empty and so outlives this object.
PortTarget::~PortTarget() {
  if (!alias_.empty()) removeAlias(aliasFolder_, alias_);
}

// shownName_ must be set before the call, as the error text uses it. Denied access does not fail
// the check: it only leaves a hint in openHint_, and the open is still tried.
bool PortTarget::checkDevice(const std::string& path, std::string& error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    error = "unknown port " + shownName_ + ": " + path + ": " + std::strerror(errno);
    return false;
  }
  if (access(path.c_str(), R_OK | W_OK) != 0 && errno == EACCES)
    openHint_ = path + ": permission denied (is the user in the dialout group?)";
  return true;
}

bool PortTarget::resolvePort(const std::string& name, std::string& error) {
  shownName_ = name;
  openName_ = name;
  if (isSimPortName(name.c_str())) return true;
  if (name.size() > kMaxPortName) {
    error = "unknown port " + name + ": a port name has at most 6 characters (or use --device)";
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

bool PortTarget::resolveDevice(const std::string& path, std::string& error) {
  shownName_ = path;
  // A symlink's relative target is resolved from the link's own folder, not the working directory,
  // so the path is made absolute first.
  std::string absolute = path;
  if (absolute.empty() || absolute[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) {
      error = path + ": " + std::strerror(errno);
      return false;
    }
    absolute = std::string(cwd) + "/" + path;
  }
  if (!checkDevice(absolute, error)) return false;
  aliasFolder_ = defaultAliasFolder();
  if (!prepareAliasFolder(aliasFolder_)) {
    error = "cannot use the alias folder " + aliasFolder_ + " for " + path;
    return false;
  }
  for (int i = 0; i < kMaxDeviceAliases; ++i) {
    const std::string name = "DEV" + std::to_string(i);
    const std::string link = aliasFolder_ + "/" + name;
    if (symlink(absolute.c_str(), link.c_str()) == 0) {
      alias_ = openName_ = name;
      return true;
    }
    // Only a name already taken is worth trying the next number for; another error, such as a
    // folder without write permission, would meet every name alike.
    if (errno != EEXIST) break;
    // One left behind for this same device serves again; so does one that
    // points nowhere, once replaced.
    struct stat st;
    if (linkTarget(link) == absolute) {
      openName_ = name;
      return true;
    }
    // stat follows the link, so it fails for one whose target is gone. If the replacement fails
    // too, the loop goes on to the next number.
    if (stat(link.c_str(), &st) != 0 && unlink(link.c_str()) == 0 &&
        symlink(absolute.c_str(), link.c_str()) == 0) {
      alias_ = openName_ = name;
      return true;
    }
  }
  error = "cannot make an alias in " + aliasFolder_ + " for " + path;
  return false;
}

}  // namespace kestrion::cli
