/*
 * Turns the words of a command line into a checked Options value with its list of commands, or
 * into one error text. parseArgs first looks for help and version, then readPieces cuts the words
 * into a leading piece and one piece per command, and a CLI11 app built for each piece fills it
 * with raw text. Once all pieces are read, takeRunOptions and takeCommand check the text and merge
 * it in the order typed. Each app holds references into its Piece, so a piece must stay in place
 * until its app has parsed.
 */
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

// Also the upper limit of --tvz. As milliseconds it is 86400000, which fits the int that
// parseTimeout fills.
constexpr double kMaxTimeoutSeconds = 86400.0;

struct CommandSpec {
  const char* name;
  CommandKind kind;
  const char* synopsis;  // what an option of this command follows
};
// The order shows in messages: misplacedOption names the first row whose command knows the option,
// so a misplaced --max-ms is said to follow tune although suggest takes it too. A command added
// here also needs its word in kCommandNames, which is written out by hand, and a case in both
// addCommandOptions and takeCommand.
const CommandSpec kCommands[] = {
    {"load", CommandKind::Load, "load"},
    {"set", CommandKind::Set, "set"},
    {"measure", CommandKind::Measure, "measure SAMPLES"},
    {"tune", CommandKind::Tune, "tune"},
    {"relay", CommandKind::Relay, "relay"},
    {"analyze", CommandKind::Analyze, "analyze FILE..."},
    {"identify", CommandKind::Identify, "identify RUN..."},
    {"plot", CommandKind::Plot, "plot FILE..."},
    {"report", CommandKind::Report, "report RUN..."},
    {"bode", CommandKind::Bode, "bode RUN..."},
    {"ports", CommandKind::Ports, "ports"},
    {"runs", CommandKind::Runs, "runs"},
    {"suggest", CommandKind::Suggest, "suggest FILE..."},
};
const char* const kCommandNames =
    "load, set, measure, tune, relay, analyze, identify, plot, report, bode, ports, suggest, runs";

// Compares the whole word, case included, so "Load" is not a command and ends up as a positional
// of the piece being read. The pointer refers to the static table, so a Piece can keep it.
const CommandSpec* findCommand(const std::string& word) {
  for (const CommandSpec& c : kCommands)
    if (word == c.name) return &c;
  return nullptr;
}

// What one piece of the command line gave. Pieces are merged into Options
// once every piece has been read.
struct Piece {
  const CommandSpec* command = nullptr;  // null for the words before the first command
  // Lists rather than single strings, so that a second --port in the same piece is still there for
  // takeRunOptions to refuse.
  std::vector<std::string> ports, devices;
  // Option values stay text until takeRunOptions or takeCommand checks them. Empty means the
  // option was not given; readPieces keeps that unambiguous by refusing an option with an empty
  // value.
  std::string timeout;
  bool json = false;
  bool noSave = false;
  // Also collects file and run names, and words that belong nowhere, so that takeCommand can name
  // the first of those in its error.
  std::vector<std::string> positionals;  // set: NAME=VALUE; measure: the count
  std::string exportFile;
  std::string tvz;
  bool replace = false;
  std::string plotFile, outFile;
  std::string perPage;                                                  // plot, report
  std::string maxOvershoot, maxMs, objective, experiments, iterations;  // tune, suggest
  std::string tc;                                                       // identify
  bool apply = false;
  std::string samples, hyst, modelFile;  // relay
  std::string repeat;                    // measure
  bool nyquist = false;                  // bode
};

// Whole-text numbers only: a command line has no room for "12abc".
bool wholeUnsigned(const std::string& text, unsigned* out) {
  // std::from_chars takes no leading blank or plus sign, and no minus for an unsigned type; a
  // value too large sets r.ec. Comparing with `end` refuses a readable start such as the 12 of
  // "12abc", but by then 12 is already in *out, so a caller must not use *out after false.
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, *out);
  return !text.empty() && r.ec == std::errc() && r.ptr == end;
}

// The fixed format knows no exponent: of "1e3" it reads the 1 and stops at the e, so the text is
// refused.
bool wholeDouble(const std::string& text, double* out) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, *out, std::chars_format::fixed);
  return !text.empty() && r.ec == std::errc() && r.ptr == end;
}

// An option with one value; given twice, the last counts.
void addValueOption(CLI::App& app, const char* name, std::string& value, const char* valueName,
                    const char* description) {
  // CLI11 writes into `value` when the app parses, not here, so the string must still be in place
  // then. TakeLast works within one piece: --tvz 1 --tvz 2 after the same command leaves "2".
  app.add_option(name, value, description)
      ->type_name(valueName)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// The options of the whole run, which every piece takes.
void addRunOptions(CLI::App& app, Piece& p) {
  // allow_extra_args(false) matters because the target is a vector: the option takes its one value
  // and leaves the words after it to the positionals.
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
  app.add_flag("--no-save", p.noSave, "keep no run file of the measurements in the run library");
}

void addTvzOption(CLI::App& app, Piece& p) {
  addValueOption(app, "--tvz", p.tvz, "S",
                 "the sampling period in seconds, for runs that carry none");
}

// An option that was not given leaves `out` untouched, so suggest can insist on a period while the
// other commands accept its absence.
bool parseTvz(const std::string& text, std::optional<double>& out, std::string& error) {
  if (text.empty()) return true;
  // A decimal comma, as set takes it.
  std::string number = text;
  // Only the first comma becomes a point: "0,05" reads as 0.05, while "1,2,3" becomes "1.2,3" and
  // is refused at the comma left over.
  const std::size_t comma = number.find(',');
  if (comma != std::string::npos) number[comma] = '.';
  double seconds = 0;
  // Written as !(seconds > 0) so that NaN, which from_chars can read from "nan", is refused too; a
  // test for seconds <= 0 would let it pass.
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
  // These registrations decide which options readPieces accepts after a command and which ones
  // misplacedOption finds. helpText registers the run options only and never prints the
  // descriptions given here, so a change has to be repeated in kHelpCommands. The type name FILE
  // has a use of its own: readPieces words its message about a missing value by it.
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
      addValueOption(app, "--repeat", p.repeat, "R", "measure R times, with the figures' spread");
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
      app.add_option("RUN", p.positionals, "run files, @last, @N, CSV or export files");
      addTvzOption(app, p);
      break;
    case CommandKind::Identify:
      app.add_option("RUN", p.positionals, "run files, @last, @N, CSV or export files");
      addTvzOption(app, p);
      addValueOption(app, "--tc", p.tc, "S", "the closed-loop time constant for the suggestion, s");
      break;
    case CommandKind::Plot:
    case CommandKind::Report:
      app.add_option("RUN", p.positionals, "run files, @last, @N, CSV or export files");
      addValueOption(app, "--out", p.outFile, "FILE", "the report: OUT.png, .svg or .pdf");
      addTvzOption(app, p);
      addValueOption(app, "--per-page", p.perPage, "N",
                     "runs on a page of a PDF, 1 to 64 (default 8)");
      break;
    case CommandKind::Bode:
      app.add_option("FILE", p.positionals, "export files of step runs, and NAME=VALUE settings");
      addValueOption(app, "--out", p.outFile, "FILE", "the image: OUT.png, .svg or .pdf");
      app.add_flag("--nyquist", p.nyquist, "draw the Nyquist curve with the Ms circle");
      break;
    case CommandKind::Ports:
    case CommandKind::Runs:
      app.add_option("WORD", p.positionals);  // none belongs here: refused by name
      break;
  }
}

// p.command must be set before the call, since it selects the options registered. Without a
// command the words are still collected, so that parseArgs can name the first stray one itself.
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
  // A throw-away piece and app for each command, so the answer comes from the same registrations
  // that do the parsing. For "load --tvz 0.05" the rows load and set do not know --tvz and measure
  // does, which gives "--tvz follows measure SAMPLES".
  for (const CommandSpec& c : kCommands) {
    Piece scratch;
    scratch.command = &c;
    if (pieceApp(scratch)->get_option_no_throw(name) != nullptr)
      return name + " follows " + c.synopsis;
  }
  return "unknown option '" + word + "'";
}

bool looksLikeOption(const std::string& word) {
  // A lone "-" is an ordinary word, and so are "-3" and "-.5". The bare "--" does pass for an
  // option here, so readPieces has to deal with it before asking.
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
  // pieces, apps and pieceWords grow in step: the same index in all three means the same piece,
  // which the parsing loop below relies on.
  std::vector<std::vector<std::string>> pieceWords(1);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // The mark is copied along with the words after it, so that CLI11 too takes what follows as
    // positionals. It also ends the cutting: in "analyze -- load" the word load is a name and
    // starts no new piece.
    if (word == "--") {
      // The rest are the command's file names, whatever they look like.
      pieceWords.back().insert(pieceWords.back().end(), words.begin() + i, words.end());
      break;
    }
    if (looksLikeOption(word)) {
      const std::string name = word.substr(0, word.find('='));
      // Asks the app of the piece being read, so a command's option has to follow that command,
      // while the run options are known in every piece. A word with a single dash is refused below
      // even before CLI11 could read it as short flags.
      const CLI::Option* option = apps.back()->get_option_no_throw(name);
      if (option == nullptr || word.compare(0, 2, "--") != 0) {
        error = misplacedOption(word, name);
        return false;
      }
      // Joined as --name=VALUE, so CLI11 gives the option this value only.
      const bool takesValue = option->get_expected_min() > 0;
      std::string value;
      if (takesValue && name.size() == word.size()) {
        // Advancing i takes the next word as the value whatever it looks like: in "--export load"
        // the word load is a file name and not a command. `word` still means the option, as it is
        // bound to the vector's element and not to i.
        if (i + 1 < words.size()) value = words[++i];
      } else if (takesValue) {
        // The name ended at the first equals sign, so "--export=a=b" gives the value "a=b".
        value = word.substr(name.size() + 1);
      }
      // Catches an option at the end of the line, "--tvz=" and an empty argument alike.
      if (takesValue && value.empty()) {
        error =
            name + (option->get_type_name() == "FILE" ? " needs a file name" : " needs a value");
        return false;
      }
      pieceWords.back().push_back(takesValue ? name + "=" + value : word);
      continue;
    }
    // Tested after options and before plain words, so a file that has a command's name must come
    // after "--" or be written with a path such as ./load. The same command typed twice makes two
    // pieces, and so two entries in options.commands.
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
    // CLI11's parse of a vector expects the words last first and uses the vector up as it goes,
    // hence the reversed copy.
    std::vector<std::string> reversed(pieceWords[i].rbegin(), pieceWords[i].rend());
    try {
      apps[i]->parse(reversed);
    } catch (const CLI::ParseError& e) {
      // CLI11 reports bad input by throwing; turned into `error` and false here, so that callers
      // have one way of failing to handle.
      error = e.what();
      return false;
    }
  }
  return true;
}

// The result is rounded up so that a tiny time-out does not become 0: 0.0001 s is 0.1 ms and is
// stored as 1. Unlike --tvz, this takes no decimal comma: "0,5" is refused.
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
  // `out` is not touched, so it has to hold the default before the call.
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

// The counterpart of parseBounded for whole numbers: both ends are allowed and "2.5" is refused at
// the point. The local `value` is needed because wholeUnsigned can write a number and still fail;
// `out` changes only on success.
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
  // With the option left out the text is empty and not "iae", so ITAE is the default.
  command.iaeObjective = p.objective == "iae";
  return true;
}

bool parseSamples(const std::string& text, unsigned* samples, std::string& error) {
  // Reads straight into *samples, so the count means nothing after false; takeCommand then drops
  // the whole Command. A number too large for unsigned also ends here, with this message and not
  // the one about the range.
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

// Mistyped commands arrive here as well: in "load mesure 50" the word mesure matches no command,
// becomes a positional of load and is reported as an unknown command with the list of valid ones.
std::string strayWord(const std::string& word) {
  if (word.find('=') != std::string::npos) return "'" + word + "' belongs after set";
  return "unknown command '" + word + "' (" + kCommandNames + ")";
}

bool takeRunOptions(const Piece& p, Options& options, std::string& error) {
  // Both lists go through the same checks, which also see what earlier pieces left in `options`:
  // "--port SIM load --device PATH" fails on the second piece. `options` must therefore come in
  // with port and device empty.
  for (const auto* values : {&p.ports, &p.devices}) {
    const bool isPort = values == &p.ports;
    std::string& target = isPort ? options.port : options.device;
    for (const std::string& value : *values) {
      // Tested before the mix of port and device, because a repeat would satisfy that test too and
      // get the less exact message.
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
  // Run options hold for the whole run wherever they stand. The last piece with a --timeout
  // decides: "--timeout 5 load --timeout 9" gives 9000 ms. For --json and --no-save one piece is
  // enough.
  if (!p.timeout.empty() && !parseTimeout(p.timeout, &options.timeoutMs, error)) return false;
  options.json = options.json || p.json;
  options.noSave = options.noSave || p.noSave;
  return true;
}

// p.command must not be null; parseArgs checks that before the call.
bool takeCommand(const Piece& p, Options& options, std::string& error) {
  // Built aside and appended at the very end, so a refused command leaves no half-filled entry in
  // options.commands. Fields whose option was not given keep the values Command starts with.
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
      // Checked before the values are read, so that a mistyped command after the assignments, as
      // in "set NAME=VALUE lod", is answered with "unknown command 'lod'".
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
      // Copied only when given, as an empty string would wipe out the default name.
      if (!p.exportFile.empty()) command.exportFile = p.exportFile;
      if (!parseTvz(p.tvz, command.tvz, error)) return false;
      command.plotFile = p.plotFile;
      if (!parseCount(p.repeat, "--repeat", 1, 100, command.repeat, error)) return false;
      break;
    case CommandKind::Tune: {
      if (!p.positionals.empty()) {
        error = strayWord(p.positionals.front());
        return false;
      }
      // The option is still registered just to reach this message, which any value gets; the value
      // is never read as a number.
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
      // Set first, because parseCount leaves the field alone when --samples is missing.
      command.samples = kMaxSamples;
      double hyst = 0;
      if (!parseCount(p.samples, "--samples", 16, kMaxSamples, command.samples, error) ||
          !parseBounded(p.hyst, "--hyst", 1.0 / 256, 12, hyst, error))
        return false;
      // Without --hyst the local holds 0, which is below the least value accepted. It is not
      // copied, so the field keeps its initial state and does not look like a hysteresis of 0.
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
      // Asked after the values have been checked, so a malformed --tvz or limit is reported as
      // such and this message is left for a period that was not given.
      if (!command.tvz) {
        error = "suggest needs --tvz S: an export file does not carry the sampling period";
        return false;
      }
      break;
    case CommandKind::Analyze:
    case CommandKind::Identify:
    case CommandKind::Plot:
    case CommandKind::Report:
      if (p.positionals.empty()) {
        error = std::string(p.command->name) + " needs one or more runs (files, @last or @N)";
        return false;
      }
      command.files = p.positionals;
      if (!parseTvz(p.tvz, command.tvz, error)) return false;
      // Leaves plot and report, which must have an output file. For analyze and identify no --out
      // is registered, so readPieces has already refused it and the outFile copied below is empty.
      if (command.kind != CommandKind::Analyze && command.kind != CommandKind::Identify) {
        if (p.outFile.empty()) {
          error = std::string(p.command->name) + " needs --out OUT.png, OUT.svg or OUT.pdf";
          return false;
        }
        if (!parseCount(p.perPage, "--per-page", 1, kMaxPerPage, command.perPage, error))
          return false;
      }
      command.outFile = p.outFile;
      if (command.kind == CommandKind::Identify) {
        double tc = 0;
        if (!parseBounded(p.tc, "--tc", 1.0 / 256, 1000, tc, error)) return false;
        // As with relay's hysteresis, the 0 of an option not given must not reach the field.
        if (!p.tc.empty()) command.closedLoopTime = tc;
      }
      break;
    case CommandKind::Bode: {
      std::vector<std::string> assignments;
      // The equals sign alone sorts the words, so files and settings may be mixed in any order.
      // The conditional yields a reference to one of the two vectors, so push_back changes that
      // vector and not a copy.
      for (const std::string& word : p.positionals)
        (word.find('=') != std::string::npos ? assignments : command.files).push_back(word);
      if (command.files.empty()) {
        error = "bode needs one or more runs (files, @last or @N)";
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
    case CommandKind::Runs:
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
  // Empty because make_usage prints the description itself, after the usage lines; the default
  // would put it in front as well.
  std::string make_description(const CLI::App*) const override { return ""; }
  std::string make_usage(const CLI::App* app, std::string) const override {
    return "Usage: kestrion-cli (--port NAME | --device PATH) [--timeout SECONDS] [--json]\n"
           "                   COMMAND [COMMAND...]\n"
           "       kestrion-cli [--json] (analyze | identify | plot | report | bode) RUN...\n"
           "                   [OPTIONS]\n"
           "       kestrion-cli [--json] (ports | runs)\n\n" +
           app->get_description() + "\n";
  }
};

// The short help: every option and command in a line or two. The reference,
// with the output formats, the time-out's rules and examples, is the man
// page (doc/kestrion-cli.1).
const char* const kHelpCommands = R"(
Commands, run in the order given on one open port:
  load               read the board's settings and print them
  set NAME=VALUE... [--replace]
                     change the fields given (the others as the board has
                     them, or with --replace as the empty window) and send
                     the set; prints it as sent
  measure SAMPLES [--export FILE] [--tvz S] [--plot OUT] [--repeat R]
                     record a step response of 1 to 256 samples (any
                     other count is refused) into FILE (default Ht.txt),
                     its metrics on standard error; a FILE ending in .csv
                     is written as CSV; the run is kept in the run library
                     (not with --no-save); --plot OUT.png, .svg or .pdf
                     draws it; --repeat R measures R times (the last
                     exported) and gives each figure's mean, std and range,
                     flagged beyond 5 % of the mean
  tune [--max-overshoot P] [--max-ms M] [--objective itae|iae]
       [--experiments N] [--apply]
                     identify the plant, search its model for the least
                     ITAE (or IAE) with overshoot <= P % (default 5) and
                     Ms <= M (default 1.6), confirm on the board within N
                     experiments (default 4; --experiments replaces
                     --iterations); --apply keeps the best, else the set
                     in force goes back
  relay [--hyst H] [--samples N] [--model FILE]
                     a limit cycle under ON-OFF: the plant's frequency
                     response point and a PSD set; the set in force goes
                     back (--model FILE: a step run to compare)
  analyze RUN... [--tvz S]
                     the step metrics of runs (no port)
  identify RUN... [--tvz S] [--tc S]
                     the plant's model of each run and the SIMC
                     suggestion for it (no port)
  bode RUN... --out OUT.(png|svg|pdf) [--nyquist] [NAME=VALUE...]
                     the plant identified from each run, its Bode
                     (or Nyquist) plot with the loop's margins (no port)
  report RUN... --out OUT.(pdf|png|svg) [--per-page N] [--tvz S]
                     the runs' report: Y and W above, U below, a table of
                     each run's figures, set and model; a PDF has N runs
                     a page (default 8) after an overview (no port)
  plot RUN... --out OUT.(png|svg|pdf) [--per-page N] [--tvz S]
                     the same report page (no port)
  suggest FILE... --tvz S [--max-overshoot P] [--max-ms M] [--objective O]
                     tune's search on the plant of export files: the set,
                     its predicted figures and robustness (no port)
  ports              the serial ports and running boards, free or held
                     (no port)
  runs               the run library, newest first: time, port, type, K,
                     Ti, Td and figures (no port)

Ports: SIM (the built-in emulated board, which lives for this run only),
USB0, ACM0, S0 or COM1, ttyS0, or the BRDn name kestrion-board prints (it
keeps its set between runs); any other device: --device PATH.

Runs: a RUN is a run file, @last (the newest run of the library), @N (the
Nth newest), a CSV trace or an export file; run files and CSV traces carry
their sampling period, --tvz gives it to the others. Every measurement is
kept as a run file in $XDG_DATA_HOME/kestrion/runs (default
~/.local/share/kestrion/runs), the newest 1000; saving one more removes the
oldest.

)";

// Kept apart from kHelpCommands because helpText puts the generated list of settings between the
// two.
const char* const kHelpDetails = R"(
Exit status: 0 success, 2 bad argument, 3 unknown port, 4 port not opened,
5 no answer in time, 6 file not written, 7 port lost or command not taken,
8 samples missing, 9 no model, set or limit cycle found, 10 an input file
unreadable, 130 stopped by Ctrl-C, SIGTERM or SIGHUP (the set in force
written back).

Output formats, JSON names, the time-out's rules and examples:
man kestrion-cli
)";

}  // namespace

// After false, `options` may already hold values from the pieces merged before the error, so it
// should not be used.
bool parseArgs(int argc, const char* const* argv, Options& options, std::string& error) {
  // Skips the program's name. argc must be at least 1 for the range to be valid.
  const std::vector<std::string> words(argv + 1, argv + argc);
  // Looks at the raw words before anything is checked, so "load --bogus --help" still gives the
  // help; a word that stands as an option's value or after "--" counts too. The return is true
  // with no commands read, so a caller has to look at `help` and `version` before `commands`.
  for (const std::string& word : words) {
    if (word == "-h" || word == "--help") {
      options.help = true;
      return true;
    }
  }
  // A loop of its own, so that help wins over version in whichever order they are typed.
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
    // The leading piece is the one without a command. Its positionals stand before any command, so
    // the first is a mistyped command or a setting without its set.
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
  // Asked once all pieces are merged, because --port may stand after any command, as in "load
  // --port SIM". A single command that needs the board is enough to require a port.
  const bool portNeeded = std::any_of(options.commands.begin(), options.commands.end(),
                                      [](const Command& c) { return needsPort(c.kind); });
  if (portNeeded && options.port.empty() && options.device.empty()) {
    error = "give --port NAME or --device PATH";
    return false;
  }
  return true;
}

// A kind not listed counts as working without a port. A new command that talks to the board has to
// be added here, or parseArgs lets it through with neither port nor device.
bool needsPort(CommandKind kind) {
  // Suggest reads files only.
  return kind == CommandKind::Load || kind == CommandKind::Set || kind == CommandKind::Measure ||
         kind == CommandKind::Tune || kind == CommandKind::Relay;
}

// The app here is built to print and never parses. Registering the run options through
// addRunOptions keeps their help text the same as what the pieces accept.
std::string helpText() {
  CLI::App app(
      "Talks to the regulator board through the same communication thread and\n"
      "protocol as the Kestrion windows.",
      "kestrion-cli");
  app.formatter(std::make_shared<HelpFormatter>());
  // Comes after formatter(), since get_formatter returns the one in place and a width set earlier
  // would go to the formatter being replaced.
  app.get_formatter()->column_width(20);
  // Registered so that the help lists them; parseArgs finds both by itself in the raw words.
  app.set_help_flag("-h,--help", "this text");
  app.set_version_flag("--version", KESTRION_VERSION, "the program's version");
  // Gives addRunOptions something to bind to; nothing is ever stored in it.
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
