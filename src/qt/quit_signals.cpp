#include "qt/quit_signals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kestrion {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The handler's end of the pair: set before any handler is installed and
// cleared after the last is removed, so the handler never sees a stale one.
volatile sig_atomic_t g_writeEnd = -1;

extern "C" void onQuitSignal(int signalNumber) {
  const int saved = errno;
  const int fd = g_writeEnd;
  if (fd >= 0) {
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pair already holds a request: dropping this byte loses nothing.
    (void)!write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

QuitSignals::QuitSignals() {
  static_assert(sizeof kSignals / sizeof kSignals[0] == kCount, "one slot per signal");
  if (g_writeEnd >= 0) {
    std::fputs("kestrion: the termination signals are already being watched\n", stderr);
    return;
  }
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sockets_) != 0) {
    std::fprintf(stderr, "kestrion: cannot watch for kill or hang-up: %s\n", std::strerror(errno));
    sockets_[0] = sockets_[1] = -1;
    return;
  }
  g_writeEnd = sockets_[1];
  struct sigaction action = {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (; installed_ < kCount; ++installed_) {
    struct sigaction& before = previous_[installed_];
    if (sigaction(kSignals[installed_], nullptr, &before) != 0 ||
        (before.sa_handler != SIG_IGN && sigaction(kSignals[installed_], &action, nullptr) != 0)) {
      std::fprintf(stderr, "kestrion: cannot watch for kill or hang-up: %s\n",
                   std::strerror(errno));
      uninstall();
      return;
    }
  }
  notifier_ = std::make_unique<QSocketNotifier>(sockets_[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &QuitSignals::readPending);
}

QuitSignals::~QuitSignals() {
  notifier_.reset();
  uninstall();
}

// Puts back the actions the signals had, then closes the pair.
void QuitSignals::uninstall() {
  while (installed_ > 0) {
    --installed_;
    sigaction(kSignals[installed_], &previous_[installed_], nullptr);
  }
  if (sockets_[1] >= 0 && g_writeEnd == sockets_[1]) g_writeEnd = -1;
  for (int& fd : sockets_)
    if (fd >= 0) close(fd);
  sockets_[0] = sockets_[1] = -1;
}

void QuitSignals::readPending() {
  unsigned char bytes[16];
  int last = 0;
  ssize_t n;
  while ((n = read(sockets_[0], bytes, sizeof bytes)) > 0) last = bytes[n - 1];
  if (last != 0) emit requested(last);
}

}  // namespace kestrion
