// Connecting to the display servers the environment names, once each.
#include "qt/display_probe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QFileInfo>
#include <QLibraryInfo>
#include <cstdlib>
#include <cstring>

namespace kestrion {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The connection when the server answered, else none. A server whose last
// client has just left resets and refuses connections for a moment (longer
// on a loaded machine), so a refusal is tried again for about a second
// before the display counts as unreachable.
std::unique_ptr<xcb_connection_t, XDisconnect> connectToX(const std::string& display) {
  constexpr int kTries = 10;
  constexpr useconds_t kPauseUs = 100000;
  for (int attempt = 1;; ++attempt) {
    std::unique_ptr<xcb_connection_t, XDisconnect> connection(
        xcb_connect(display.c_str(), nullptr));
    if (xcb_connection_has_error(connection.get()) == 0) return connection;
    if (attempt == kTries) return nullptr;
    usleep(kPauseUs);
  }
}

// The compositor's socket: WAYLAND_DISPLAY itself when absolute, else in
// XDG_RUNTIME_DIR.
bool compositorAnswers(const std::string& display) {
  const std::string path =
      display[0] == '/' ? display : environment("XDG_RUNTIME_DIR") + "/" + display;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answered = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answered;
}

// Qt aborts as well when the platform asked for has no plugin installed
// (Debian ships Wayland's apart, in qt6-wayland).
bool pluginInstalled(const char* file) {
  return QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/" + file);
}

}  // namespace

void XDisconnect::operator()(xcb_connection_t* connection) const {
  xcb_disconnect(connection);
}

bool findDisplay(DisplayChoice& choice, std::string& why) {
  choice.platform.clear();
  choice.heldX.reset();
  if (!environment("QT_QPA_PLATFORM").empty()) return true;
  const std::string x = environment("DISPLAY");
  const std::string wayland = environment("WAYLAND_DISPLAY");
  if (x.empty() && wayland.empty()) {
    why = "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  // Empty when that display can be used, else why not.
  std::string waylandProblem = "no WAYLAND_DISPLAY", xProblem = "no DISPLAY";
  if (!wayland.empty()) {
    if (!pluginInstalled("libqwayland-generic.so"))
      waylandProblem = "Qt's Wayland plugin is not installed (qt6-wayland) for " + wayland;
    else if (!compositorAnswers(wayland))
      waylandProblem = "cannot reach the Wayland display " + wayland;
    else
      waylandProblem.clear();
  }
  if (!x.empty()) {
    if (!pluginInstalled("libqxcb.so"))
      xProblem = "Qt's X11 plugin is not installed for " + x;
    else if (!(choice.heldX = connectToX(x)))
      xProblem = "cannot reach the X display " + x;
    else
      xProblem.clear();
  }
  const bool waylandUsable = waylandProblem.empty(), xUsable = xProblem.empty();
  // With both at hand Qt's own choice stands; with one, that one.
  if (waylandUsable != xUsable) choice.platform = waylandUsable ? "wayland" : "xcb";
  if (waylandUsable || xUsable) return true;
  if (x.empty())
    why = waylandProblem;
  else if (wayland.empty())
    why = xProblem;
  else
    why = xProblem + ", and " + waylandProblem;
  return false;
}

}  // namespace kestrion
