// kestrion: the desktop program. Opens the main window, starts the
// communication thread, runs the event loop until the window is closed, ends
// the thread, and exits with 0.
#include <QApplication>
#include <cstdio>

#include "main_window.h"

namespace {

// Qt aborts when it cannot reach a display; say so plainly instead.
bool displayConfigured() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
  if (!displayConfigured()) {
    std::fprintf(stderr,
                 "kestrion: no display to open the window on (neither DISPLAY nor "
                 "WAYLAND_DISPLAY is set).\n"
                 "Start it from a desktop session, or use kestrion-cli without one.\n");
    return 1;
  }
  QApplication app(argc, argv);
  // Notification boxes are windows of their own: the program ends with the
  // main window, not with the last box.
  app.setQuitOnLastWindowClosed(false);

  kestrion::MainWindow window;
  QObject::connect(&window, &kestrion::MainWindow::closed, &app, &QApplication::quit);
  window.showNormal();
  window.startCommunication();
  const int code = app.exec();
  window.endCommunication();
  return code;
}
