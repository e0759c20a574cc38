#include "cli/cli_args.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <memory>

#include "cli/settings_text.h"
#include "kestrion_version.h"
#include "model/board_records.h"

namespace kestrion::cli {

namespace {

constexpr double kMaxTimeoutSeconds = 86400.0;

struct CommandSpec {
  const char* name;
  CommandKind kind;
  const char* synopsis;  // what an option of this command follows
};
const CommandSpec kCommands[] = {
    {"load", CommandKind::Load, "load"},
    {"set", CommandKind::Set, "set"},
    {"measure", CommandKind::Measure, "measure SAMPLES"},
    {"tune", CommandKind::Tune, "tune"},
    {"relay", CommandKind::Relay, "relay"},
    {"analyze", CommandKind::Analyze, "analyze FILE..."},
    {"identify", CommandKind::Identify, "identify FILE..."},
    {"plot", CommandKind::Plot, "plot FILE..."},
    {"bode", CommandKind::Bode, "bode FILE..."},
    {"ports", CommandKind::Ports, "ports"},
    {"suggest", CommandKind::Suggest, "suggest FILE..."},
};
const char* const kCommandNames =
    "load, set, measure, tune, relay, analyze, identify, plot, bode, ports, suggest";

const CommandSpec* findCommand(const std::string& word) {
  for (const CommandSpec& c : kCommands)
    if (word == c.name) return &c;
  return nullptr;
}

// What one piece of the command line gave. Pieces are merged into Options
// once every piece has been read.
struct Piece {
  const CommandSpec* command = nullptr;  // null for the words before the first command
  std::vector<std::string> ports, devices;
  std::string timeout;
  bool json = false;
  std::vector<std::string> positionals;  // set: NAME=VALUE; measure: the count
  std::string exportFile;
  std::string tvz;
  bool replace = false;
  std::string plotFile, outFile;
  std::string maxOvershoot, maxMs, objective, experiments, iterations;  // tune, suggest
  std::string tc;                                                       // identify
  bool apply = false;
  std::string samples, hyst, modelFile;  // relay
  bool nyquist = false;                  // bode
};

// Whole-text numbers only: a command line has no room for "12abc".
bool wholeUnsigned(const std::string& text, unsigned* out) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, *out);
  return !text.empty() && r.ec == std::errc() && r.ptr == end;
}

bool wholeDouble(const std::string& text, double* out) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, *out, std::chars_format::fixed);
  return !text.empty() && r.ec == std::errc() && r.ptr == end;
}

// An option with one value; given twice, the last counts.
void addValueOption(CLI::App& app, const char* name, std::string& value, const char* valueName,
                    const char* description) {
  app.add_option(name, value, description)
      ->type_name(valueName)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// The options of the whole run, which every piece takes.
void addRunOptions(CLI::App& app, Piece& p) {
  app.add_option("--port", p.ports, "the port as typed in the window (see Ports below)")
      ->type_name("NAME")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)  // a repeat is refused by name
      ->allow_extra_args(false);
  app.add_option("--device", p.devices, "a serial device by its path, such as /dev/pts/3")
      ->type_name("PATH")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false);
  addValueOption(app, "--timeout", p.timeout, "SECONDS",
                 "give up after this long without an answer (default 5)");
  app.add_flag("--json", p.json, "print JSON Lines: one JSON object per command, one a line");
}

void addTvzOption(CLI::App& app, Piece& p) {
  addValueOption(app, "--tvz", p.tvz, "S", "the sampling period in seconds, for the metrics");
}

bool parseTvz(const std::string& text, std::optional<double>& out, std::string& error) {
  if (text.empty()) return true;
  // A decimal comma, as set takes it.
  std::string number = text;
  const std::size_t comma = number.find(',');
  if (comma != std::string::npos) number[comma] = '.';
  double seconds = 0;
  if (!wholeDouble(number, &seconds) || !(seconds > 0) || seconds > kMaxTimeoutSeconds) {
    error = "--tvz takes seconds, more than 0, not '" + text + "'";
    return false;
  }
  out = seconds;
  return true;
}

// The limits tune and suggest search within.
void addLimitOptions(CLI::App& app, Piece& p) {
  addValueOption(app, "--max-overshoot", p.maxOvershoot, "P",
                 "the predicted overshoot at most, % (default 5)");
  addValueOption(app, "--max-ms", p.maxMs, "M", "the sensitivity peak Ms at most (default 1.6)");
  addValueOption(app, "--objective", p.objective, "itae|iae",
                 "what the search minimises (default itae)");
}

// A command's own options and operands.
void addCommandOptions(CLI::App& app, const CommandSpec& command, Piece& p) {
  switch (command.kind) {
    case CommandKind::Load:
      app.add_option("WORD", p.positionals);  // none belongs here: refused by name
      break;
    case CommandKind::Set:
      app.add_option("NAME=VALUE", p.positionals, "the settings to send");
      app.add_flag("--replace", p.replace, "settings not given are the empty window's");
      break;
    case CommandKind::Measure:
      app.add_option("SAMPLES", p.positionals, "the number of samples, 1 to 256");
      addValueOption(app, "--export", p.exportFile, "FILE", "the export file (default Ht.txt)");
      addTvzOption(app, p);
      addValueOption(app, "--plot", p.plotFile, "FILE",
                     "a report of the run: OUT.png, .svg or .pdf");
      break;
    case CommandKind::Tune:
      app.add_option("WORD", p.positionals);  // none belongs here: refused by name
      addLimitOptions(app, p);
      addValueOption(app, "--experiments", p.experiments, "N",
                     "board experiments, the identification included (default 4)");
      // Gone: said so by name rather than as an unknown option.
      app.add_option("--iterations", p.iterations)->group("");
      app.add_flag("--apply", p.apply, "write the best measured set to the board at the end");
      break;
    case CommandKind::Suggest:
      app.add_option("FILE", p.positionals, "export files");
      addTvzOption(app, p);
      addLimitOptions(app, p);
      break;
    case CommandKind::Relay:
      app.add_option("WORD", p.positionals);  // none belongs here: refused by name
      addValueOption(app, "--hyst", p.hyst, "H",
                     "the hysteresis, V (default 2 % of W, at least 2 ADC counts)");
      addValueOption(app, "--samples", p.samples, "N", "samples to record (default 256)");
      addValueOption(app, "--model", p.modelFile, "FILE",
                     "a step run's export file: its model checked against the point");
      break;
    case CommandKind::Analyze:
      app.add_option("FILE", p.positionals, "export files");
      addTvzOption(app, p);
      break;
    case CommandKind::Identify:
      app.add_option("FILE", p.positionals, "export files");
      addTvzOption(app, p);
      addValueOption(app, "--tc", p.tc, "S", "the closed-loop time constant for the suggestion, s");
      break;
    case CommandKind::Plot:
      app.add_option("FILE", p.positionals, "export files");
      addValueOption(app, "--out", p.outFile, "FILE", "the image: OUT.png, .svg or .pdf");
      addTvzOption(app, p);
      break;
    case CommandKind::Bode:
      app.add_option("FILE", p.positionals, "export files of step runs, and NAME=VALUE settings");
      addValueOption(app, "--out", p.outFile, "FILE", "the image: OUT.png, .svg or .pdf");
      app.add_flag("--nyquist", p.nyquist, "draw the Nyquist curve with the Ms circle");
      break;
    case CommandKind::Ports:
      app.add_option("WORD", p.positionals);  // none belongs here: refused by name
      break;
  }
}

std::unique_ptr<CLI::App> pieceApp(Piece& p) {
  auto app = std::make_unique<CLI::App>("", "kestrion-cli");
  app->set_help_flag();  // -h and --help are taken before any piece is read
  addRunOptions(*app, p);
  if (p.command)
    addCommandOptions(*app, *p.command, p);
  else
    app->add_option("WORD", p.positionals);
  return app;
}

// An option that the piece's app does not know: one of another command, or none.
std::string misplacedOption(const std::string& word, const std::string& name) {
  for (const CommandSpec& c : kCommands) {
    Piece scratch;
    scratch.command = &c;
    if (pieceApp(scratch)->get_option_no_throw(name) != nullptr)
      return name + " follows " + c.synopsis;
  }
  return "unknown option '" + word + "'";
}

bool looksLikeOption(const std::string& word) {
  if (word.size() < 2 || word[0] != '-') return false;
  return !(word[1] >= '0' && word[1] <= '9') && word[1] != '.';  // "-3" is a number
}

// Cuts the words into pieces and lets CLI11 read each. Option values are
// kept with their option, so a file named "load" stays a file name.
bool readPieces(const std::vector<std::string>& words, std::deque<Piece>& pieces,
                std::string& error) {
  // A deque: the apps bind to the pieces, which must not move.
  pieces.emplace_back();
  std::vector<std::unique_ptr<CLI::App>> apps;
  apps.push_back(pieceApp(pieces.back()));
  std::vector<std::vector<std::string>> pieceWords(1);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") {
      // The rest are the command's file names, whatever they look like.
      pieceWords.back().insert(pieceWords.back().end(), words.begin() + i, words.end());
      break;
    }
    if (looksLikeOption(word)) {
      const std::string name = word.substr(0, word.find('='));
      const CLI::Option* option = apps.back()->get_option_no_throw(name);
      if (option == nullptr || word.compare(0, 2, "--") != 0) {
        error = misplacedOption(word, name);
        return false;
      }
      // Joined as --name=VALUE, so CLI11 gives the option this value only.
      const bool takesValue = option->get_expected_min() > 0;
      std::string value;
      if (takesValue && name.size() == word.size()) {
        if (i + 1 < words.size()) value = words[++i];
      } else if (takesValue) {
        value = word.substr(name.size() + 1);
      }
      if (takesValue && value.empty()) {
        error =
            name + (option->get_type_name() == "FILE" ? " needs a file name" : " needs a value");
        return false;
      }
      pieceWords.back().push_back(takesValue ? name + "=" + value : word);
      continue;
    }
    if (const CommandSpec* command = findCommand(word)) {
      pieces.emplace_back();
      pieces.back().command = command;
      apps.push_back(pieceApp(pieces.back()));
      pieceWords.emplace_back();
      continue;
    }
    pieceWords.back().push_back(word);
  }
  for (std::size_t i = 0; i < apps.size(); ++i) {
    std::vector<std::string> reversed(pieceWords[i].rbegin(), pieceWords[i].rend());
    try {
      apps[i]->parse(reversed);
    } catch (const CLI::ParseError& e) {
      error = e.what();
      return false;
    }
  }
  return true;
}

bool parseTimeout(const std::string& text, int* ms, std::string& error) {
  double seconds = 0;
  if (!wholeDouble(text, &seconds) || !(seconds > 0) || seconds > kMaxTimeoutSeconds) {
    error = "--timeout takes seconds, more than 0 and at most 86400, not '" + text + "'";
    return false;
  }
  *ms = static_cast<int>(std::ceil(seconds * 1000.0));
  return true;
}

// A number of the whole text in [low, high], or the command's default when
// the option was not given.
bool parseBounded(const std::string& text, const char* option, double low, double high, double& out,
                  std::string& error) {
  if (text.empty()) return true;
  double value = 0;
  if (!wholeDouble(text, &value) || value < low || value > high) {
    error = std::string(option) + " takes a number from " + shortestFloat(float(low)) + " to " +
            shortestFloat(float(high)) + ", not '" + text + "'";
    return false;
  }
  out = value;
  return true;
}

bool parseCount(const std::string& text, const char* option, unsigned low, unsigned high,
                unsigned& out, std::string& error) {
  if (text.empty()) return true;
  unsigned value = 0;
  if (!wholeUnsigned(text, &value) || value < low || value > high) {
    error = std::string(option) + " takes a whole number from " + std::to_string(low) + " to " +
            std::to_string(high) + ", not '" + text + "'";
    return false;
  }
  out = value;
  return true;
}

bool parseLimits(const Piece& p, Command& command, std::string& error) {
  if (!parseBounded(p.maxOvershoot, "--max-overshoot", 0, 100, command.maxOvershootPercent,
                    error) ||
      !parseBounded(p.maxMs, "--max-ms", 1, 10, command.maxMs, error))
    return false;
  if (!p.objective.empty() && p.objective != "itae" && p.objective != "iae") {
    error = "--objective takes itae or iae, not '" + p.objective + "'";
    return false;
  }
  command.iaeObjective = p.objective == "iae";
  return true;
}

bool parseSamples(const std::string& text, unsigned* samples, std::string& error) {
  if (!wholeUnsigned(text, samples)) {
    error = "measure takes a number of samples, not '" + text + "'";
    return false;
  }
  // The board is sent the low 8 bits, 0 standing for 256: more would be
  // sent as some other count (999 as 231), unawares.
  if (*samples < 1 || *samples > static_cast<unsigned>(MEAS_BUFF_LEN)) {
    error = "measure " + text +
            ": the board is sent the low 8 bits of the count (256 as 0), so it records 1 to 256 "
            "samples; give 1 to 256";
    return false;
  }
  return true;
}

std::string strayWord(const std::string& word) {
  if (word.find('=') != std::string::npos) return "'" + word + "' belongs after set";
  return "unknown command '" + word + "' (" + kCommandNames + ")";
}

bool takeRunOptions(const Piece& p, Options& options, std::string& error) {
  for (const auto* values : {&p.ports, &p.devices}) {
    const bool isPort = values == &p.ports;
    std::string& target = isPort ? options.port : options.device;
    for (const std::string& value : *values) {
      if (!target.empty()) {
        error = std::string(isPort ? "--port" : "--device") + " given twice";
        return false;
      }
      if (!options.port.empty() || !options.device.empty()) {
        error = "give one --port or --device";
        return false;
      }
      target = value;
    }
  }
  if (!p.timeout.empty() && !parseTimeout(p.timeout, &options.timeoutMs, error)) return false;
  options.json = options.json || p.json;
  return true;
}

bool takeCommand(const Piece& p, Options& options, std::string& error) {
  Command command;
  command.kind = p.command->kind;
  switch (command.kind) {
    case CommandKind::Load:
      if (!p.positionals.empty()) {
        error = strayWord(p.positionals.front());
        return false;
      }
      break;
    case CommandKind::Set:
      for (const std::string& word : p.positionals) {
        if (word.empty() || word.find('=') == std::string::npos) {
          error = strayWord(word);
          return false;
        }
      }
      if (!settingsFromAssignments(p.positionals, &command.settings, error, &command.named))
        return false;
      command.replace = p.replace;
      break;
    case CommandKind::Measure:
      if (p.positionals.empty()) {
        error = "measure needs a number of samples";
        return false;
      }
      if (!parseSamples(p.positionals.front(), &command.samples, error)) return false;
      if (p.positionals.size() > 1) {
        error = strayWord(p.positionals[1]);
        return false;
      }
      if (!p.exportFile.empty()) command.exportFile = p.exportFile;
      if (!parseTvz(p.tvz, command.tvz, error)) return false;
      command.plotFile = p.plotFile;
      break;
    case CommandKind::Tune: {
      if (!p.positionals.empty()) {
        error = strayWord(p.positionals.front());
        return false;
      }
      if (!p.iterations.empty()) {
        error =
            "tune --iterations is gone: the search runs on the model, and --experiments N "
            "counts the board experiments (default 4)";
        return false;
      }
      if (!parseLimits(p, command, error) ||
          !parseCount(p.experiments, "--experiments", 1, 20, command.experiments, error))
        return false;
      command.apply = p.apply;
      break;
    }
    case CommandKind::Relay: {
      if (!p.positionals.empty()) {
        error = strayWord(p.positionals.front());
        return false;
      }
      constexpr unsigned kMaxSamples = MEAS_BUFF_LEN;
      command.samples = kMaxSamples;
      double hyst = 0;
      if (!parseCount(p.samples, "--samples", 16, kMaxSamples, command.samples, error) ||
          !parseBounded(p.hyst, "--hyst", 1.0 / 256, 12, hyst, error))
        return false;
      if (!p.hyst.empty()) command.hysteresis = hyst;
      command.modelFile = p.modelFile;
      break;
    }
    case CommandKind::Suggest:
      if (p.positionals.empty()) {
        error = "suggest needs one or more export files";
        return false;
      }
      command.files = p.positionals;
      if (!parseTvz(p.tvz, command.tvz, error) || !parseLimits(p, command, error)) return false;
      if (!command.tvz) {
        error = "suggest needs --tvz S: an export file does not carry the sampling period";
        return false;
      }
      break;
    case CommandKind::Analyze:
    case CommandKind::Identify:
    case CommandKind::Plot:
      if (p.positionals.empty()) {
        error = std::string(p.command->name) + " needs one or more export files";
        return false;
      }
      command.files = p.positionals;
      if (!parseTvz(p.tvz, command.tvz, error)) return false;
      if (command.kind == CommandKind::Plot && p.outFile.empty()) {
        error = "plot needs --out OUT.png, OUT.svg or OUT.pdf";
        return false;
      }
      command.outFile = p.outFile;
      if (command.kind == CommandKind::Identify) {
        double tc = 0;
        if (!parseBounded(p.tc, "--tc", 1.0 / 256, 1000, tc, error)) return false;
        if (!p.tc.empty()) command.closedLoopTime = tc;
      }
      break;
    case CommandKind::Bode: {
      std::vector<std::string> assignments;
      for (const std::string& word : p.positionals)
        (word.find('=') != std::string::npos ? assignments : command.files).push_back(word);
      if (command.files.empty()) {
        error = "bode needs one or more export files";
        return false;
      }
      if (p.outFile.empty()) {
        error = "bode needs --out OUT.png, OUT.svg or OUT.pdf";
        return false;
      }
      if (!settingsFromAssignments(assignments, &command.settings, error, &command.named))
        return false;
      command.outFile = p.outFile;
      command.nyquist = p.nyquist;
      break;
    }
    case CommandKind::Ports:
      if (!p.positionals.empty()) {
        error = strayWord(p.positionals.front());
        return false;
      }
      break;
  }
  options.commands.push_back(command);
  return true;
}

// The usage lines name the commands, which CLI11's default does not, and
// come first, the description after them.
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_description(const CLI::App*) const override { return ""; }
  std::string make_usage(const CLI::App* app, std::string) const override {
    return "Usage: kestrion-cli (--port NAME | --device PATH) [--timeout SECONDS] [--json]\n"
           "                   COMMAND [COMMAND...]\n"
           "       kestrion-cli [--json] (analyze | identify | plot | bode) FILE... [OPTIONS]\n"
           "       kestrion-cli [--json] ports\n\n" +
           app->get_description() + "\n";
  }
};

const char* const kHelpCommands = R"(
Ports: SIM (the built-in emulated board, new for each run: a set or
tune --apply on SIM lives for this run only; kestrion-board keeps its set
between runs), USB0 (/dev/ttyUSB0), ACM0
(/dev/ttyACM0), S0 or COM1 (/dev/ttyS0), ttyS0, or the alias kestrion-board
prints; at most 6 characters, as in the window. Any other device, and
/dev/ttyUSB0 by its full name: --device PATH.

Commands, run in the order given on one open port (a command may be given
more than once):
  load               read the board's settings and print them
  set NAME=VALUE... [--replace]
                     read the board's settings, change only the fields
                     given, and send the result (one read, one write; no
                     read when every field is given); print the settings
                     as sent once the board has acknowledged both packets.
                     NAME is one of the settings below. Numbers are read
                     as the window reads them, a comma counting as the
                     decimal point; a value that is not a number and
                     nothing else is refused, and nothing is sent.
                     With --replace nothing is read
                     and a field not given takes the empty window's value:
                     0, no type, and no filter chosen, which the board is
                     sent as filter 1. The output of load is valid input
                     to set.
  measure SAMPLES [--export FILE] [--tvz S] [--plot OUT]
                     record a step response of SAMPLES samples, 1 to 256
                     (256 is sent as 0, the whole buffer; any other count is
                     refused and nothing is sent) and
                     write the samples that arrived to FILE (default
                     Ht.txt) in the window's export format, also when some
                     are missing or the port is lost; a progress bar goes
                     to standard error when it is a terminal. Then a line of
                     step metrics on standard error (rise, overshoot,
                     settling, error, IAE, ITAE), and with --json a
                     "metrics" object. The sampling period T for the
                     deadline and the metrics: --tvz S, else the Tvz of a
                     set or load earlier in the run, else the board's
                     settings are read first. --plot OUT.png, .svg or .pdf
                     also draws the run as a report page.

  tune [--max-overshoot P] [--max-ms M] [--objective itae|iae]
       [--experiments N] [--apply]
                     the tuning assistant: measure the set in force (255
                     samples), identify the plant, search the model for the
                     set with the least predicted ITAE (or IAE) whose
                     predicted overshoot is at most P % (default 5) and
                     whose Ms is at most M (default 1.6), then measure it
                     on the board, as long as 4 predicted settling times
                     (32 to 256 samples). When measurement and prediction
                     differ by more than 2 % of the step, the plant is
                     fitted again to every run and the search runs again,
                     within N experiments in all (default 4).
                     --experiments replaces --iterations: the board no
                     longer searches, it confirms. Each experiment is
                     announced with its length; the report gives every
                     experiment (set, predicted and measured ITAE and
                     overshoot, Ms) and the board time. The best measured
                     set is written to the board only with --apply;
                     otherwise, and after any failure, stop or signal, the
                     set in force goes back.
                     Ctrl-C, SIGTERM or SIGHUP end the run after the
                     exchange in progress, with the set in force written
                     back and the report printed (exit 130).
  suggest FILE... [--tvz S] [--max-overshoot P] [--max-ms M]
                     [--objective itae|iae]
                     without a board: the plant identified from export
                     files (one run, or several fitted together), the set
                     the search finds within the limits as the board would
                     take it, its predicted metrics and robustness. --tvz
                     is needed (the files do not carry the period).

  relay [--hyst H] [--samples N] [--model FILE]
                     the relay experiment: remember the set in force, send
                     ON-OFF with hysteresis H (default 2 % of W, at least 2
                     ADC counts) and the same W and Tvz, record N samples
                     (default 256), and read the limit cycle after its first
                     whole cycle: the first harmonic of Y over U gives the
                     plant's frequency response point (rad/s, gain, phase),
                     the period and amplitude, the ultimate gain and period
                     from the point (the describing-function estimate
                     4d/(pi a) beside it), and a PSD suggestion by Astrom and
                     Hagglund's modified Ziegler-Nichols rule. With a model
                     (identified from --model FILE, a step run's export file,
                     at the set in force's Tvz; else from a measure or tune
                     earlier in the run) its response at the measured
                     frequency is printed beside the point with the
                     differences, flagged beyond 10 % or 10 degrees. The set
                     in force is always written back (also after an error,
                     Ctrl-C, SIGTERM or SIGHUP). Refused when fewer than 3
                     cycles form (exit 9).

  analyze FILE... [--tvz S]
                     the step metrics of export files (a decimal point or
                     comma), one row a file (with --json one object); times
                     in seconds with --tvz, else in samples. Needs no port.
  identify FILE... --tvz S [--tc S]
                     the plant's model of each export file, a step run from
                     rest sampled every S seconds: K, T1, T2, L, its fit
                     error (NRMSE, %) and warnings (moving at the start, fit
                     error over 2 %), and the SIMC suggestion as the board
                     would take it (PSD or BPSD, whichever the model
                     predicts better). Needs no port.
  bode FILE... --out OUT.(png|svg|pdf) [--nyquist] [NAME=VALUE...]
                     identifies the plant from each export file (a step run)
                     and draws its Bode plot (gain in dB, phase in degrees,
                     up to the Nyquist frequency) with the open loop of the
                     set it runs with, the gain and phase margins marked,
                     and the points of any relay run earlier on the command
                     line; --nyquist draws the Nyquist curve with the Ms
                     circle instead. An export file does not say its set:
                     the set is the one set or loaded earlier in the run,
                     else the board's power-on set (PSD, W 5, Tvz 1/32 s, K 3,
                     Ti 0.5, Td 0.125, N 8, Beta 1, Awindup 0.125, filter 2),
                     with the NAME=VALUE settings given (as set takes them)
                     over it; its Tvz is the files' sampling period. Needs no
                     port.
  plot FILE... --out OUT.(png|svg|pdf) [--tvz S]
                     draws export files overlaid on one report page, with a
                     legend naming each file and its metrics. Needs no port.
  ports              lists the serial ports present (the name to type, the
                     device, its /dev/serial/by-id path, USB vendor:product,
                     maker, product and serial number, free or held by
                     which program) and the running kestrion-board names.
                     Needs no port; never opens a device.

)";

// After the settings' table.
const char* const kHelpDetails = R"(
Settings as sent and loaded show what the board holds: its image carries
the hysteresis for ON-OFF and Ti for every other type, the other reads 0.

Time-out: a read or write fails when the board has not finished it within
the time-out; stray frames and resets never extend it. A measurement fails
when no sample comes within the time-out, and ends at the time-out + SAMPLES
x the sampling period; every sample but the end marker counts as complete.

Output: settings as NAME=VALUE lines, or with --json as
  {"W":1,"Tvz":0.1015625,"type":"PSD","K":1.5,...,"filter":2,"Hyst":0}
with numbers that read back as the same single-precision values, and type
null when none is set; a measurement as
  {"samples":50,"requested":50,"missing":[],"export":"Ht.txt","metrics":{...}}
whose metrics carry the names riseTime, settlingTime, peakTime, duration
(seconds), y0, yf, step, noise, peak, steadyStateError (volts),
overshootPercent, undershootPercent, steadyStateErrorPercent,
atLimitPercent (percent), iae (V s), ise (V^2 s), itae (V s^2), settled,
oscillation ({amplitude, period, cycles, mean} or null), received,
requested, missingIds; null for what is unknown (a step under 2 ADC counts;
settling, overshoot and error of a run that has not settled or oscillates).
Notices of the communication thread go to standard error with their texts.

Exit status:
  0  success
  2  bad argument (nothing was sent)
  3  unknown port name
  4  the port could not be opened ("Failed to open COM port.")
  5  no answer from the board within the time-out
  6  the export file or a plot image could not be written
  7  the port was lost (the samples so far are exported), the command never
     reached the board, or the board abandoned a write
  8  incomplete measurement: samples missing (the message names them; the
     samples that arrived are exported)
  9  tune, identify or suggest could not identify the plant or suggest a
     set, no set meets the limits, or relay found no limit cycle (the
     message says why)
  10 an export file given to analyze, identify, plot or suggest could not
     be read
  130  tune or relay stopped by Ctrl-C, SIGTERM or SIGHUP (what tune found
       is printed; both write the set in force back)

Examples:
  kestrion-cli --port SIM load
  kestrion-cli --port SIM set K=2,5 measure 200 --export step.txt
  kestrion-cli --port SIM set --replace W=1 Tvz=0.1 type=PSD K=1.5 Ti=2 \
      Td=0.5 N=10 Beta=1 Awindup=0 filter=2
  kestrion-cli --device /dev/ttyUSB0 --json load
  kestrion-cli --port SIM tune --max-overshoot 5 --max-ms 1.6 --apply
  kestrion-cli --port SIM relay --hyst 0.1
  kestrion-cli suggest step.txt --tvz 0.03125 --max-ms 1.4
  kestrion-cli analyze run1.txt run2.txt --tvz 0.03125
  kestrion-cli identify run1.txt --tvz 0.03125
  kestrion-cli plot run1.txt run2.txt --out runs.pdf --tvz 0.03125
  kestrion-cli bode run1.txt --out loop.png K=5 Ti=0.4
)";

}  // namespace

bool parseArgs(int argc, const char* const* argv, Options& options, std::string& error) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  for (const std::string& word : words) {
    if (word == "-h" || word == "--help") {
      options.help = true;
      return true;
    }
  }
  for (const std::string& word : words) {
    if (word == "--version") {
      options.version = true;
      return true;
    }
  }
  std::deque<Piece> pieces;
  if (!readPieces(words, pieces, error)) return false;
  for (const Piece& p : pieces) {
    if (!takeRunOptions(p, options, error)) return false;
    if (!p.command && !p.positionals.empty()) {
      error = strayWord(p.positionals.front());
      return false;
    }
    if (p.command && !takeCommand(p, options, error)) return false;
  }
  if (options.commands.empty()) {
    error = std::string("no command given (") + kCommandNames + ")";
    return false;
  }
  const bool portNeeded = std::any_of(options.commands.begin(), options.commands.end(),
                                      [](const Command& c) { return needsPort(c.kind); });
  if (portNeeded && options.port.empty() && options.device.empty()) {
    error = "give --port NAME or --device PATH";
    return false;
  }
  return true;
}

bool needsPort(CommandKind kind) {
  // Suggest reads files only.
  return kind == CommandKind::Load || kind == CommandKind::Set || kind == CommandKind::Measure ||
         kind == CommandKind::Tune || kind == CommandKind::Relay;
}

std::string helpText() {
  CLI::App app(
      "Talks to the regulator board through the same communication thread and\n"
      "protocol as the Kestrion windows.",
      "kestrion-cli");
  app.formatter(std::make_shared<HelpFormatter>());
  app.get_formatter()->column_width(20);
  app.set_help_flag("-h,--help", "this text");
  app.set_version_flag("--version", KESTRION_VERSION, "the program's version");
  Piece run;
  addRunOptions(app, run);
  app.footer(std::string(kHelpCommands) +
             "Settings of set and load: name, unit, range (a value beyond it is\n"
             "limited), the board's grid, what it is:\n" +
             settingsHelp() + kHelpDetails);
  return app.help();
}

std::string versionLine() {
  return std::string("kestrion-cli ") + KESTRION_VERSION + "\n";
}

}  // namespace kestrion::cli
