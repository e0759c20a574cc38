// What kestrion-cli takes from its system besides the port: the
// communication thread with the queue its results come back on, the export
// files, the run library's folder and the local time, the requests to stop,
// and whether a stream is a terminal. Each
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
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "link/messages.h"
#include "model/export_files.h"
#include "model/run_folder.h"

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
// The run library's folder as the environment names it; its path() is
// empty when the environment names none (then no run is kept).
std::unique_ptr<RunFolder> runFolder();
// "2026-12-21T22:05:13+01:00": the local time of `ms` since 1970 UTC.
std::string localTime(std::int64_t ms);
void catchStopRequests(std::atomic<bool>& flag);
bool isTerminal(std::FILE* stream);

}  // namespace kestrion::cli
