// kestrion-board: the emulated regulator board on a pseudo-terminal.
//
// The first line of output is the pty's device path and the port name to
// type in Kestrion. The board runs until SIGINT, SIGTERM or SIGHUP and then removes
// its alias.
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/pty_board.h"
#include "kestrion_version.h"
#include "linux/port_names.h"
#include "model/textnum.h"
#include "sim/faults.h"

namespace {

using kestrion::readWholeFloat;
using kestrion::readWholeUnsigned;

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

// The upper bound of the counts an option takes.
constexpr unsigned kMaxCount = 1000000000;
// One second of the line's time: more noise before every frame would leave
// no room for the frames (and each frame's noise is held in memory).
constexpr unsigned kMaxNoiseBytes = 5600;

bool readCount(const char* text, unsigned* out) {
  unsigned value = 0;
  if (!readWholeUnsigned(text, &value) || value > kMaxCount) return false;
  *out = value;
  return true;
}

struct BoardArgs {
  kestrion::sim::BoardOptions faults;
  float timeScale = 1.0f;
  std::string aliasFolder = kestrion::defaultAliasFolder();
  std::string rxLogPath;
};

// One option and its value; false when either is not known or not valid.
bool readOption(const std::string& option, const char* value, BoardArgs& args) {
  kestrion::sim::BoardOptions& faults = args.faults;
  if (option == "--fault") return kestrion::sim::faultByName(value, &faults.fault);
  if (option == "--nth") return readCount(value, &faults.nth) && faults.nth > 0;
  if (option == "--noise-bytes")
    return readCount(value, &faults.noiseBytes) && faults.noiseBytes <= kMaxNoiseBytes;
  if (option == "--stray-ms")
    return readCount(value, &faults.strayPeriodMs) && faults.strayPeriodMs > 0;
  if (option == "--time-scale")
    return readWholeFloat(value, &args.timeScale) && args.timeScale >= 0.01f &&
           args.timeScale <= 1000.0f;
  if (option == "--alias-dir") {
    args.aliasFolder = value;
    return true;
  }
  if (option == "--log-rx") {
    args.rxLogPath = value;
    return true;
  }
  return false;
}

// Reads the command line into `args`; returns the exit code when the program
// ends here (help, version, a bad option), or -1 to run the board.
int readArgs(int argc, char** argv, BoardArgs& args) {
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
    if (!readOption(arg, value, args)) {
      std::fprintf(stderr, "kestrion-board: bad option %s %s\n", arg.c_str(), value);
      usage(stderr);
      return 2;
    }
  }
  return -1;
}

void stopOnSignals(kestrion::board::PtyBoard& board) {
  g_board = &board;
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
}

// What failed in setting up, from the alias folder's state and the errno
// of the failed step.
std::string whyStartFailed(const std::string& folder, int error) {
  if (!kestrion::aliasFolderIsPrivate(folder)) {
    struct stat st;
    if (lstat(folder.c_str(), &st) == 0)
      return kestrion::portProblemText(kestrion::PortProblem::FolderNotPrivate, "", folder);
    return "cannot make the alias folder " + folder + ": " + std::strerror(error);
  }
  if (error == EEXIST)
    return "the names BRD0..BRD" + std::to_string(kestrion::kMaxAliases - 1) + " in " + folder +
           " are all held by running boards: end one first";
  return "cannot set up a pseudo-terminal under " + folder + ": " + std::strerror(error);
}

int serve(const BoardArgs& args) {
  kestrion::board::PtyBoard board(args.faults, args.timeScale);
  if (!board.start(args.aliasFolder)) {
    std::fprintf(stderr, "kestrion-board: %s\n", whyStartFailed(args.aliasFolder, errno).c_str());
    return 1;
  }
  if (!args.rxLogPath.empty() && !board.logReceivedTo(args.rxLogPath)) {
    std::fprintf(
        stderr, "kestrion-board: cannot write %s: %s\n", args.rxLogPath.c_str(),
        errno == ENXIO ? "a FIFO with no reader (start the reader first)" : std::strerror(errno));
    return 1;
  }
  stopOnSignals(board);
  std::printf("%s %s\n", board.devicePath().c_str(), board.alias().c_str());
  std::fflush(stdout);
  std::fprintf(stderr,
               "kestrion-board: type %s as the port name (fault %s, time x%g); Ctrl-C ends\n",
               board.alias().c_str(), kestrion::sim::faultName(args.faults.fault),
               static_cast<double>(args.timeScale));
  board.run();
  g_board = nullptr;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  BoardArgs args;
  const int ended = readArgs(argc, argv, args);
  return ended >= 0 ? ended : serve(args);
}
