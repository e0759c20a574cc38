// Exit codes of kestrion-cli, one for each kind of failure, so that scripts
// can tell them apart.
//
// Contract: the numbers are the program's interface to scripts and stay as
// they are; constants only, no state.
#pragma once

namespace kestrion::cli {

enum ExitCode : int {
  kExitOk = 0,
  kExitUsage = 2,          // bad argument
  kExitUnknownPort = 3,    // the name maps to no port
  kExitOpenFailed = 4,     // "Failed to open COM port.\n"
  kExitTimeout = 5,        // no answer within --timeout
  kExitExportFailed = 6,   // the export file (or a plot image) could not be written
  kExitLinkFailed = 7,     // the port was lost, the command never reached the board, or the
                           // board abandoned a write
  kExitIncomplete = 8,     // a measurement ended with samples missing (what arrived is exported)
  kExitTuneFailed = 9,     // tune or identify could not identify the plant or suggest a set
  kExitBadInput = 10,      // an export file given to analyze, identify or plot could not be read
  kExitInterrupted = 130,  // Ctrl-C stopped tune between measurements (what it found is printed)
};

}  // namespace kestrion::cli
