// kestrion-cli: the board's settings and step response from a shell, through
// the same communication thread, protocol, store and export as the windows.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "cli/cli_args.h"
#include "cli/cli_system.h"
#include "cli/exit_codes.h"
#include "cli/file_commands.h"
#include "cli/output_names.h"
#include "cli/port_target.h"
#include "cli/ports_command.h"
#include "cli/session.h"
#include "link/port_by_name.h"
#include "model/run_library.h"

using namespace kestrion;
using namespace kestrion::cli;

namespace {

// The test harness runs the built-in SIM board faster than real time where
// timing is not what a test checks: KESTRION_SIM_TIME_SCALE=X, X from 0.01
// to 1000, as kestrion-board's --time-scale. Unset or anything else: real
// time, as users always get.
double simTimeScale() {
  const char* text = std::getenv("KESTRION_SIM_TIME_SCALE");
  if (text == nullptr || *text == '\0') return 1.0;
  char* end = nullptr;
  const double scale = std::strtod(text, &end);
  return *end == '\0' && scale >= 0.01 && scale <= 1000.0 ? scale : 1.0;
}

// Whether the run leaves a set on the board for later runs to find: its
// last command on the board is a set, or a tune that applies its best.
bool endsWithASet(const Options& options) {
  for (auto c = options.commands.rbegin(); c != options.commands.rend(); ++c) {
    if (!needsPort(c->kind)) continue;
    return c->kind == CommandKind::Set || (c->kind == CommandKind::Tune && c->apply);
  }
  return false;
}

// Commands on files alone: no port opens, no thread starts.
int runWithoutPort(const Options& options, ExportFiles& files, RunLibrary* library) {
  const FileIo io{stdout, stderr, options.json, library};
  for (const Command& command : options.commands) {
    const int code = command.kind == CommandKind::Analyze    ? runAnalyze(command, files, io)
                     : command.kind == CommandKind::Identify ? runIdentify(command, files, io)
                     : command.kind == CommandKind::Plot || command.kind == CommandKind::Report
                         ? runPlot(command, files, io)
                     : command.kind == CommandKind::Suggest ? runSuggest(command, files, io)
                     : command.kind == CommandKind::Bode
                         ? runBode(command, boardPowerOnSet(), {}, files, io)
                     : command.kind == CommandKind::Runs ? runRuns(io)
                                                         : runPorts(io.out, io.err, io.json);
    if (code != kExitOk) return code;
  }
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!parseArgs(argc, argv, options, error)) {
    std::fprintf(stderr, "kestrion-cli: %s\nTry 'kestrion-cli --help'.\n", error.c_str());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(helpText().c_str(), stdout);
    return kExitOk;
  }
  if (options.version) {
    std::fputs(versionLine().c_str(), stdout);
    return kExitOk;
  }

  // Every name is checked before the board is touched: a run that would
  // write over its own input, or fail at its last file, does not start.
  if (!checkOutputs(options, error)) {
    std::fprintf(stderr, "kestrion-cli: %s\n", error.c_str());
    return kExitUsage;
  }

#ifdef SIGXFSZ
  // Past a file-size limit a write fails (EFBIG) instead of ending the
  // program: the export's message is said and its temporary removed.
  signal(SIGXFSZ, SIG_IGN);
#endif

  ExportFiles& files = exportFiles();
  const std::unique_ptr<RunFolder> folder = runFolder();
  RunLibrary library(*folder);
  RunLibrary* const kept = folder->path().empty() ? nullptr : &library;
  const bool portNeeded = std::any_of(options.commands.begin(), options.commands.end(),
                                      [](const Command& c) { return needsPort(c.kind); });
  if (!portNeeded) return runWithoutPort(options, files, kept);

  const std::unique_ptr<PortTarget> target = makePortTarget();
  const bool resolved = options.device.empty() ? target->resolvePort(options.port, error)
                                               : target->resolveDevice(options.device, error);
  if (!resolved) {
    std::fprintf(stderr, "kestrion-cli: %s\n", error.c_str());
    return kExitUnknownPort;
  }

  // Tune stops between measurements and prints what it found, relay stops
  // and writes the set in force back. Made before the thread, so that it is
  // still there while the thread ends.
  std::atomic<bool> interrupted{false};
  const std::unique_ptr<CommLink> link = startCommLink(simTimeScale());
  const auto runs = [&options](CommandKind kind) {
    return std::any_of(options.commands.begin(), options.commands.end(),
                       [kind](const Command& c) { return c.kind == kind; });
  };
  if (runs(CommandKind::Tune) || runs(CommandKind::Relay)) catchStopRequests(interrupted);
  Session session(link->toComm(), link->results(), files, options,
                  Session::Io{stdout, stderr, isTerminal(stderr), &interrupted, kept});
  const int code = session.run(target->openName(), target->shownName(),
                               [&target] { return target->whyOpenFailed(); });
  // SIM is a new board each run: what was set goes with it.
  if (code == kExitOk && isSimPortName(target->openName().c_str()) && endsWithASet(options))
    std::fputs("SIM lives for this run only; kestrion-board keeps its set between runs\n", stderr);
  return code;
}
