// The command line of kestrion-cli, read into options and a sequence of
// commands; nothing here touches a port.
//
// Contract:
// - Errors: parseArgs returns false with a one-line reason in `error`.
// - Threading: no state.
#pragma once

#include <string>
#include <vector>

#include "layer3_settings.h"

namespace kestrion::cli {

enum class CommandKind { Load, Set, Measure };

struct Command {
  CommandKind kind = CommandKind::Load;
  regSettings_float settings{};       // set: the form filled from NAME=VALUE
  unsigned samples = 0;               // measure: as typed (the board gets the low 8 bits)
  std::string exportFile = "Ht.txt";  // measure
};

struct Options {
  std::string port;    // --port NAME
  std::string device;  // --device PATH
  int timeoutMs = 5000;
  bool json = false;
  bool help = false;
  std::vector<Command> commands;
};

// Reads argv[1..argc-1]. Options may stand anywhere; commands run in the
// order given. -h or --help anywhere asks for the help text alone.
bool parseArgs(int argc, const char* const* argv, Options& options, std::string& error);

// The text of --help.
const char* helpText();

}  // namespace kestrion::cli
