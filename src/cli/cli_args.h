// The command line of kestrion-cli, read into options and a sequence of
// commands; nothing here touches a port.
//
// The words are cut into one piece before the first command and one piece a
// command (a command's piece runs to the next command word); CLI11 reads
// each piece, so a command may be given more than once and the options of
// the whole run (--port, --json, ...) may stand in any piece.
//
// Contract:
// - Errors: parseArgs returns false with a one-line reason in `error`.
// - Threading: no state.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/settings_text.h"
#include "model/settings.h"

namespace kestrion::cli {

enum class CommandKind {
  Load,
  Set,
  Measure,
  Tune,
  Relay,
  Analyze,
  Identify,
  Plot,
  Report,
  Bode,
  Ports,
  Runs,
  Suggest
};

// Load, set, measure, tune and relay talk to the board; the others need no
// port.
bool needsPort(CommandKind kind);

constexpr unsigned kMaxPerPage = 64;

struct Command {
  CommandKind kind = CommandKind::Load;
  regSettings_float settings{};       // set, bode: the form filled from NAME=VALUE
  SettingsFields named = 0;           // set, bode: the fields given
  bool replace = false;               // set --replace: fields not given are the empty form's
  unsigned samples = 0;               // measure: as typed (the board gets the low 8 bits)
  std::string exportFile = "Ht.txt";  // measure; a name ending in .csv is written as CSV
  std::optional<double> tvz;          // measure, analyze --tvz: the sampling period, seconds
  std::string plotFile;               // measure --plot: a report of the run; empty for none
  unsigned repeat = 1;                // measure --repeat: measurements of the same set
  std::vector<std::string> files;     // analyze, plot: runs (model/run_input.h)
  std::string outFile;                // plot, report, bode --out
  unsigned perPage = 8;               // plot, report --per-page: runs on a PDF page
  bool nyquist = false;               // bode --nyquist
  // tune and suggest: the limits the set must meet on the model
  double maxOvershootPercent = 5;
  double maxMs = 1.6;
  bool iaeObjective = false;  // --objective iae; ITAE otherwise
  unsigned experiments = 4;   // tune: board experiments, the identification included
  bool apply = false;
  std::optional<double> closedLoopTime;  // identify --tc: SIMC's closed-loop time constant
  // relay; `samples` is its measurement's count (default 256)
  std::optional<double> hysteresis;  // --hyst, volts; nullopt for the default
  std::string modelFile;             // --model: an export file of a step run
};

struct Options {
  std::string port;    // --port NAME
  std::string device;  // --device PATH
  int timeoutMs = 5000;
  bool json = false;
  bool noSave = false;  // --no-save: measurements are not kept in the run library
  bool help = false;
  bool version = false;
  std::vector<Command> commands;
};

// Reads argv[1..argc-1]. Options may stand anywhere; commands run in the
// order given. -h or --help anywhere asks for the help text alone, and
// --version for the version alone.
bool parseArgs(int argc, const char* const* argv, Options& options, std::string& error);

// The text of --help.
std::string helpText();

// "kestrion-cli 0.1.0": the line --version prints.
std::string versionLine();

}  // namespace kestrion::cli
