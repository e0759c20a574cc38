// What kestrion-cli takes from its system besides the port: the
// communication thread with the queue its results come back on, the export
// files, the requests to stop, and whether a stream is a terminal. Each
// system has its own (src/linux/cli_system.cpp, src/win32/cli_system.cpp).
//
// Contract:
// - startCommLink: the thread runs until the link goes; results are taken
//   on the thread that started it (the main thread).
// - catchStopRequests: from then on, a request to stop (Linux: SIGINT,
//   SIGTERM, SIGHUP; Windows: Ctrl-C, Ctrl-Break, the console closed) sets
//   `flag` and the program goes on to its next safe point, a second Ctrl-C
//   too (tune and relay write the set in force back there). On Windows a
//   closed console leaves the program the few seconds the system gives it.
// - Errors: none. Threading: main thread; `flag` is set from a signal
//   handler or the console's own thread.
#pragma once

#include <atomic>
#include <cstdio>
#include <memory>

#include "link/messages.h"
#include "model/export_files.h"

namespace kestrion::cli {

class CommLink {
 public:
  virtual ~CommLink() = default;
  virtual MessageChannel& toComm() = 0;
  virtual CommQueue& results() = 0;
};

// `simTimeScale` > 1 runs the built-in SIM board that many times faster
// than real time (for tests).
std::unique_ptr<CommLink> startCommLink(double simTimeScale);
// This system's export files, which hold no state.
ExportFiles& exportFiles();
void catchStopRequests(std::atomic<bool>& flag);
bool isTerminal(std::FILE* stream);

}  // namespace kestrion::cli
