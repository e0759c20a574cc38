// kestrion: the desktop program. Opens the main window with the last
// session's names and values, starts the communication thread, runs the
// event loop until the window is closed, ends the thread, keeps the session,
// and exits with 0. SIGTERM, SIGHUP and SIGINT close the window the same way.
//
// --help and --version are answered before the toolkit starts, so they work
// without a display. The toolkit then takes its own options (-platform,
// -display, -style, ...); anything left over is refused.
#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "kestrion_version.h"
#include "qt/display_probe.h"
#include "qt/main_window.h"
#include "qt/quit_signals.h"
#include "qt/session_store.h"

namespace {

void usage(FILE* out) {
  std::fputs(
      "usage: kestrion [--help] [--version] [toolkit options]\n"
      "The regulator window: type a port name (SIM for the built-in emulated board,\n"
      "USB0, ACM0, S0, COM1, or the BRDn name kestrion-board prints) and press Open Port.\n"
      "  -h, --help     show this help and exit\n"
      "  --version      show the version and exit\n"
      "Toolkit options are Qt's, e.g. -platform offscreen, -display :1.\n"
      "Without a display, use kestrion-cli.\n",
      out);
}

// True when argv holds `option` before any "--".
bool hasOption(int argc, char** argv, const char* option) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], option) == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (hasOption(argc, argv, "--help") || hasOption(argc, argv, "-h")) {
    usage(stdout);
    return 0;
  }
  if (hasOption(argc, argv, "--version")) {
    std::printf("kestrion %s\n", KESTRION_VERSION);
    return 0;
  }
  // Qt aborts when it cannot reach a display; say so plainly instead.
  kestrion::DisplayChoice display;
  std::string why;
  if (!kestrion::findDisplay(display, why)) {
    std::fprintf(stderr,
                 "kestrion: %s.\n"
                 "Start it from a desktop session, or use kestrion-cli without one.\n",
                 why.c_str());
    return 1;
  }
  // The one that answered, so that Qt does not try another that would not.
  if (!display.platform.empty()) qputenv("QT_QPA_PLATFORM", display.platform.c_str());
  QApplication app(argc, argv);
  display.heldX.reset();  // the toolkit has its own connection now
  const QStringList rest = QApplication::arguments().mid(1);
  if (!rest.isEmpty()) {
    std::fprintf(stderr, "kestrion: unknown argument %s\n", qPrintable(rest.first()));
    usage(stderr);
    return 2;
  }
  // Notification boxes are windows of their own: the program ends with the
  // main window, not with the last box.
  app.setQuitOnLastWindowClosed(false);

  // Past a file-size limit an export or a plot fails with its notice, and
  // its temporary is removed, instead of the window dying of SIGXFSZ.
  std::signal(SIGXFSZ, SIG_IGN);

  kestrion::MainWindow window;
  // The last session's names and values, as the user left them.
  kestrion::SessionStore session;
  kestrion::PanelSwitches switches = window.logic().panel().switches();
  session.restore(window.controls(), &switches);
  window.logic().panel().setSwitches(switches);
  QObject::connect(&window, &kestrion::MainWindow::closed, &app, &QApplication::quit);
  // Killed, hung up or interrupted from a terminal: closed as the user would.
  const kestrion::QuitSignals quitSignals;
  QObject::connect(&quitSignals, &kestrion::QuitSignals::requested, &window,
                   [&window] { window.close(); });
  window.showNormal();
  window.startCommunication();
  const int code = app.exec();
  window.endCommunication();
  switches = window.logic().panel().switches();
  session.save(window.controls(), &switches);
  return code;
}
