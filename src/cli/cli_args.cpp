#include "cli_args.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "settings_text.h"

namespace kestrion::cli {

namespace {

constexpr double kMaxTimeoutSeconds = 86400.0;

bool startsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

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

bool parseTimeout(const std::string& text, int* ms, std::string& error) {
  double seconds = 0;
  if (!wholeDouble(text, &seconds) || !(seconds > 0) || seconds > kMaxTimeoutSeconds) {
    error = "--timeout takes seconds, more than 0 and at most 86400, not '" + text + "'";
    return false;
  }
  *ms = static_cast<int>(std::ceil(seconds * 1000.0));
  return true;
}

bool parseSamples(const std::string& text, unsigned* samples, std::string& error) {
  if (!wholeUnsigned(text, samples)) {
    error = "measure takes a number of samples, not '" + text + "'";
    return false;
  }
  // The board is sent the low 8 bits, and a count of 0 starts nothing.
  if ((*samples & 0xFFu) == 0) {
    error = "measure " + text +
            ": the board is sent the low 8 bits of the count, which are 0 here; give 1 to 255";
    return false;
  }
  return true;
}

bool isAssignment(const std::string& word) {
  return !word.empty() && word[0] != '-' && word.find('=') != std::string::npos;
}

}  // namespace

bool parseArgs(int argc, const char* const* argv, Options& options, std::string& error) {
  std::vector<std::string> words(argv + 1, argv + argc);
  for (const std::string& word : words) {
    if (word == "-h" || word == "--help") {
      options.help = true;
      return true;
    }
  }
  std::vector<std::vector<std::string>> setWords;  // the assignments of each command
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string word = words[i];
    if (word == "--json") {
      options.json = true;
      continue;
    }
    if (startsWith(word, "--")) {
      // --name VALUE or --name=VALUE
      std::string value;
      const std::size_t eq = word.find('=');
      if (eq != std::string::npos) {
        value = word.substr(eq + 1);
        word.erase(eq);
      } else if (word == "--port" || word == "--device" || word == "--timeout" ||
                 word == "--export") {
        if (i + 1 >= words.size()) {
          error = word + " needs a value";
          return false;
        }
        value = words[++i];
      }
      if (word == "--port" || word == "--device") {
        if (!options.port.empty() || !options.device.empty()) {
          error = "give one --port or --device";
          return false;
        }
        if (value.empty()) {
          error = word + " needs a value";
          return false;
        }
        (word == "--port" ? options.port : options.device) = value;
      } else if (word == "--timeout") {
        if (!parseTimeout(value, &options.timeoutMs, error)) return false;
      } else if (word == "--export") {
        if (options.commands.empty() || options.commands.back().kind != CommandKind::Measure) {
          error = "--export follows measure SAMPLES";
          return false;
        }
        if (value.empty()) {
          error = "--export needs a file name";
          return false;
        }
        options.commands.back().exportFile = value;
      } else {
        error = "unknown option '" + words[i] + "'";
        return false;
      }
      continue;
    }
    if (isAssignment(word)) {
      if (options.commands.empty() || options.commands.back().kind != CommandKind::Set) {
        error = "'" + word + "' belongs after set";
        return false;
      }
      setWords.back().push_back(word);
      continue;
    }
    Command command;
    if (word == "load") {
      command.kind = CommandKind::Load;
    } else if (word == "set") {
      command.kind = CommandKind::Set;
    } else if (word == "measure") {
      command.kind = CommandKind::Measure;
      if (i + 1 >= words.size()) {
        error = "measure needs a number of samples";
        return false;
      }
      if (!parseSamples(words[++i], &command.samples, error)) return false;
    } else {
      error = "unknown command '" + word + "' (load, set, measure)";
      return false;
    }
    options.commands.push_back(command);
    setWords.emplace_back();
  }

  for (std::size_t c = 0; c < options.commands.size(); ++c) {
    Command& command = options.commands[c];
    if (command.kind == CommandKind::Set &&
        !settingsFromAssignments(setWords[c], &command.settings, error))
      return false;
  }
  if (options.commands.empty()) {
    error = "no command given (load, set, measure)";
    return false;
  }
  if (options.port.empty() && options.device.empty()) {
    error = "give --port NAME or --device PATH";
    return false;
  }
  return true;
}

const char* helpText() {
  return R"(Usage: kestrion-cli (--port NAME | --device PATH) [--timeout SECONDS] [--json]
                   COMMAND [COMMAND...]

Talks to the regulator board through the same communication thread and
protocol as the Kestrion windows.

Options:
  --port NAME        the port as typed in the window: SIM (the built-in
                     emulated board), USB0 (/dev/ttyUSB0), ACM0 (/dev/ttyACM0),
                     S0 or COM1 (/dev/ttyS0), or the alias kestrion-board
                     prints; at most 6 characters
  --device PATH      a serial device by its path, such as /dev/pts/3
  --timeout SECONDS  give up when the board has not answered for this long
                     (default 5)
  --json             print settings as one JSON object on one line
  -h, --help         this text

Commands, run in the order given on one open port:
  load               read the board's settings and print them
  set NAME=VALUE...  send settings and print them as sent, once the board
                     has acknowledged both packets. Names: W, Tvz, K, Ti, Td,
                     N, Beta, Awindup, Hyst (numbers, read as the window reads
                     them: a comma counts as the decimal point, text after the
                     number is ignored, no number reads as 0), type=PSD|BPSD|
                     ON-OFF, filter=0..3 (0 no filtering, 1 simple filter,
                     2 back differences, 3 impulse invariant). A setting not
                     given takes the empty window's value: 0, no type, and no
                     filter chosen, which the board is sent as filter 1.
                     The output of load is valid input to set.
  measure SAMPLES [--export FILE]
                     record a step response of SAMPLES samples (the board is
                     sent the low 8 bits of the count: give 1 to 255) and
                     write it to FILE (default Ht.txt) in the window's
                     export format; a progress bar goes to standard error
                     when it is a terminal

Output: settings as NAME=VALUE lines, or with --json as
  {"W":1,"Tvz":0.1015625,"type":"PSD","K":1.5,...,"filter":2,"Hyst":0.5}
with numbers that read back as the same single-precision values, and type
null when none is set. Notices of the communication thread go to standard
error with their texts.

Exit status:
  0  success
  2  bad argument
  3  unknown port name
  4  the port could not be opened ("Failed to open COM port.")
  5  no answer from the board within the time-out
  6  the export file could not be written
  7  the port was lost, the command never reached the board, or the board
     abandoned a write

Examples:
  kestrion-cli --port SIM load
  kestrion-cli --port SIM set W=1 Tvz=0.1 type=PSD K=1.5 Ti=2 Td=0.5 N=10 \
      Beta=1 Awindup=0 filter=2 Hyst=0.5 measure 200 --export step.txt
  kestrion-cli --device /dev/ttyUSB0 --json load
)";
}

}  // namespace kestrion::cli
