// kestrion-board: the emulated regulator board on a pseudo-terminal.
//
// The first line of output is the pty's device path and the port name to
// type in Kestrion. The board runs until SIGINT, SIGTERM or SIGHUP and then removes
// its alias.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "faults.h"
#include "kestrion_version.h"
#include "port_names.h"
#include "pty_board.h"

namespace {

kestrion::board::PtyBoard* g_board = nullptr;  // for the signal handler only

void onSignal(int) {
  if (g_board != nullptr) g_board->requestStop();
}

void usage(FILE* out) {
  std::fprintf(out,
               "usage: kestrion-board [--fault NAME] [--nth N] [--noise-bytes N]\n"
               "                      [--stray-ms N] [--time-scale X] [--alias-dir DIR]\n"
               "                      [--log-rx FILE] [--help] [--version]\n"
               "The emulated regulator board on a pseudo-terminal. The first line printed is\n"
               "the pty's device and the port name to type in Kestrion (BRD0, BRD1, ...).\n"
               "It runs until Ctrl-C, SIGTERM or SIGHUP and then removes the name.\n"
               "faults: none silent drop corrupt noise stray ack-id ack-cmd no-end cut\n"
               "  --nth N        the frame (or acknowledgement, or sample) a one-off fault hits\n"
               "  --noise-bytes N  stray bytes before every frame (fault noise; 0 to 5600)\n"
               "  --time-scale X run the board X times faster than real time\n"
               "  --alias-dir    where the port alias goes (default: %s)\n"
               "  --log-rx FILE  write every byte received from the host to FILE as it arrives\n",
               kestrion::defaultAliasFolder().c_str());
}

// One second of the line's time: more noise before every frame would leave
// no room for the frames (and each frame's noise is held in memory).
constexpr unsigned long kMaxNoiseBytes = 5600;

bool parseUnsigned(const char* text, unsigned* out, unsigned long most = 1000000000UL) {
  char* end = nullptr;
  errno = 0;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || v > most) return false;
  *out = static_cast<unsigned>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  kestrion::sim::BoardOptions faults;
  double timeScale = 1.0;
  std::string aliasFolder = kestrion::defaultAliasFolder();
  std::string rxLogPath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      usage(stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("kestrion-board %s\n", KESTRION_VERSION);
      return 0;
    }
    if (i + 1 >= argc) {
      usage(stderr);
      return 2;
    }
    const char* value = argv[++i];
    bool ok = true;
    if (arg == "--fault") {
      ok = kestrion::sim::faultByName(value, &faults.fault);
    } else if (arg == "--nth") {
      ok = parseUnsigned(value, &faults.nth) && faults.nth > 0;
    } else if (arg == "--noise-bytes") {
      ok = parseUnsigned(value, &faults.noiseBytes, kMaxNoiseBytes);
    } else if (arg == "--stray-ms") {
      ok = parseUnsigned(value, &faults.strayPeriodMs) && faults.strayPeriodMs > 0;
    } else if (arg == "--time-scale") {
      char* end = nullptr;
      timeScale = std::strtod(value, &end);
      ok = end != value && *end == '\0' && timeScale >= 0.01 && timeScale <= 1000.0;
    } else if (arg == "--alias-dir") {
      aliasFolder = value;
    } else if (arg == "--log-rx") {
      rxLogPath = value;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "kestrion-board: bad option %s %s\n", arg.c_str(), value);
      usage(stderr);
      return 2;
    }
  }

  kestrion::board::PtyBoard board(faults, timeScale);
  if (!board.start(aliasFolder)) {
    std::fprintf(stderr, "kestrion-board: cannot set up a pseudo-terminal under %s: %s\n",
                 aliasFolder.c_str(), std::strerror(errno));
    return 1;
  }
  if (!rxLogPath.empty() && !board.logReceivedTo(rxLogPath)) {
    std::fprintf(stderr, "kestrion-board: cannot write %s: %s\n", rxLogPath.c_str(),
                 std::strerror(errno));
    return 1;
  }
  g_board = &board;
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);

  std::printf("%s %s\n", board.devicePath().c_str(), board.alias().c_str());
  std::fflush(stdout);
  std::fprintf(stderr,
               "kestrion-board: type %s as the port name (fault %s, time x%g); Ctrl-C ends\n",
               board.alias().c_str(), kestrion::sim::faultName(faults.fault), timeScale);
  board.run();
  g_board = nullptr;
  return 0;
}
