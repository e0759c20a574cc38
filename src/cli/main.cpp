// kestrion-cli: the board's settings and step response from a shell, through
// the same communication thread, protocol, store and export as the windows.
#include <unistd.h>

#include <cstdio>

#include "cli_args.h"
#include "comm_stack.h"
#include "exit_codes.h"
#include "export_files.h"
#include "port_target.h"
#include "posix_queue.h"
#include "session.h"

using namespace kestrion;
using namespace kestrion::cli;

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

  PortTarget target;
  const bool resolved = options.device.empty() ? target.resolvePort(options.port, error)
                                               : target.resolveDevice(options.device, error);
  if (!resolved) {
    std::fprintf(stderr, "kestrion-cli: %s\n", error.c_str());
    return kExitUnknownPort;
  }

  // The results queue outlives the stack, whose thread posts to it.
  PosixQueue results(Direction::ToUi);
  PosixCommStack stack(results);
  stack.UiCreateThread();
  PosixExportFiles files;
  Session session(stack.toComm(), results, files, options,
                  Session::Io{stdout, stderr, isatty(STDERR_FILENO) == 1});
  return session.run(target.openName(), target.shownName(),
                     [&target] { return target.whyOpenFailed(); });
}
