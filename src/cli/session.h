// One run of kestrion-cli against a communication thread: open the port,
// then each command in turn, each finished by the protocol's idle notice.
//
// Contract:
// - The thread behind `toComm` posts its results to `results`; the session
//   takes them on the calling thread only and releases every payload.
// - A command ends when the protocol turns idle after its result (the read
//   settings, the settings as sent once both packets are acknowledged, the
//   last sample buffer once the reset after the end marker is acknowledged).
//   A command the board does not answer within the time-out fails; so does
//   one that draws a notice of a failed open or a lost port.
// - Output: settings and summaries to `out`; notices, errors and the progress
//   bar to `err`.
#pragma once

#include <cstdio>
#include <string>

#include "UI_store.h"
#include "cli_args.h"
#include "messages.h"
#include "notices.h"

namespace kestrion::cli {

class Session {
 public:
  struct Io {
    std::FILE* out;
    std::FILE* err;
    bool progress;  // draw the measurement's progress bar on `err`
  };

  Session(MessageChannel& toComm, CommQueue& results, ExportFiles& files, const Options& options,
          Io io);

  // Opens the port `openName` (as the driver takes it) and runs every
  // command; returns the exit code of the first failure, or kExitOk.
  // Messages call the port `shownName`; `openHint` follows a failed open.
  int run(const std::string& openName, const std::string& shownName, const std::string& openHint);

 private:
  enum class Step { Continue, Done, Failed };
  struct Run;

  bool postOpen(const std::string& portName);
  // Waits for the open port (0), a failed open or a lost port (its exit
  // code), or the time-out.
  int awaitOpen();
  bool postRequest(const Command& command);
  int runCommand(const Command& command);
  Step handle(const Message& m, Run& run);
  // Prints the notice; the exit code it ends the run with, or kExitOk when
  // the run goes on.
  int noticeExit(Notice code, const char* text);
  int finish(Run& run);
  int timedOut(Run& run);
  // The next result, or false once `timeoutMs` has passed without one.
  bool nextResult(Message& m);
  void error(const std::string& text);  // "kestrion-cli: text" on err

  MessageChannel& toComm_;
  CommQueue& results_;
  ExportFiles& files_;
  const Options& options_;
  Io io_;
  std::string portName_;  // as shown
  std::string openHint_;
};

}  // namespace kestrion::cli
