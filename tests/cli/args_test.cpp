// The command line of kestrion-cli: what it accepts and what it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "kestrion_version.h"

namespace kestrion::cli {
namespace {

struct Parsed {
  bool ok;
  Options options;
  std::string error;
};

// Puts the program name in front as argv[0], so that each test lists only the words a user types.
// The list is taken by value because it is changed here.
Parsed parse(std::vector<const char*> words) {
  words.insert(words.begin(), "kestrion-cli");
  Parsed p;
  p.ok = parseArgs(static_cast<int>(words.size()), words.data(), p.options, p.error);
  return p;
}

// Options may stand before, between and after commands. The time-out is given in seconds and kept
// in milliseconds, so 0.25 becomes 250; the type is accepted in lower case, and --export lands on
// the measure before it.
TEST(CliArgs, ReadsOptionsAndCommandsInOrder) {
  const Parsed p = parse({"--port", "SIM", "--timeout", "0.25", "set", "W=1", "type=bpsd",
                          "measure", "256", "--export", "x.txt", "--json", "load"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.port, "SIM");
  EXPECT_EQ(p.options.timeoutMs, 250);
  EXPECT_TRUE(p.options.json);
  ASSERT_EQ(p.options.commands.size(), 3u);
  EXPECT_EQ(p.options.commands[0].kind, CommandKind::Set);
  EXPECT_EQ(p.options.commands[0].settings.iW, 1.0f);
  EXPECT_EQ(p.options.commands[0].settings.iRegul, 2);
  EXPECT_EQ(p.options.commands[1].kind, CommandKind::Measure);
  EXPECT_EQ(p.options.commands[1].samples, 256u);
  EXPECT_EQ(p.options.commands[1].exportFile, "x.txt");
  EXPECT_EQ(p.options.commands[2].kind, CommandKind::Load);
}

// An option and its value may share one word, joined by an equals sign. Without --timeout the
// limit is 5000 ms, and a measure without --export writes to Ht.txt.
TEST(CliArgs, DefaultsAndEqualsForms) {
  const Parsed p = parse({"--device=/dev/pts/7", "measure", "200"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.device, "/dev/pts/7");
  EXPECT_EQ(p.options.timeoutMs, 5000);
  EXPECT_FALSE(p.options.json);
  EXPECT_EQ(p.options.commands.at(0).exportFile, "Ht.txt");
}

// Help is recognised even after words that would be refused alone, here an unknown command and a
// count of 0. Only the flag is checked, not whether parsing succeeded.
TEST(CliArgs, HelpNeedsNothingElse) {
  EXPECT_TRUE(parse({"--help"}).options.help);
  EXPECT_TRUE(parse({"frob", "-h"}).options.help);
  EXPECT_TRUE(parse({"--port", "SIM", "measure", "0", "--help"}).options.help);
}

// Each row pairs a command line with a part of the message it must produce. Among the counts, 512
// is 2 x 256 and leaves 0 in its low 8 bits, while 4294967297 is 2^32 + 1 and would turn into 1 if
// cut to 32 bits. The pair K and k shows that setting names ignore case, and a K without an equals
// sign is read as a command.
TEST(CliArgs, RefusesBadCommandLines) {
  const struct {
    std::vector<const char*> words;
    const char* reason;
  } cases[] = {
      {{}, "no command"},
      {{"load"}, "--port NAME or --device PATH"},
      {{"--port", "SIM"}, "no command"},
      {{"--port"}, "--port needs a value"},
      {{"--port", "SIM", "frob"}, "unknown command 'frob'"},
      {{"--port", "SIM", "--frob", "load"}, "unknown option '--frob'"},
      {{"--port", "SIM", "--device", "/dev/null", "load"}, "one --port or --device"},
      {{"--port", "SIM", "--port", "USB0", "load"}, "--port given twice"},
      {{"--port=SIM", "load", "--port", "USB0"}, "--port given twice"},
      {{"--device", "/dev/null", "--device", "/dev/zero", "load"}, "--device given twice"},
      {{"--port", "SIM", "--timeout", "0", "load"}, "--timeout"},
      {{"--port", "SIM", "--timeout", "-1", "load"}, "--timeout"},
      {{"--port", "SIM", "--timeout", "5s", "load"}, "--timeout"},
      {{"--port", "SIM", "measure"}, "needs a number of samples"},
      {{"--port", "SIM", "measure", "12x"}, "number of samples, not '12x'"},
      {{"--port", "SIM", "measure", "-3"}, "number of samples"},
      {{"--port", "SIM", "measure", "0"}, "low 8 bits"},
      {{"--port", "SIM", "measure", "512"}, "low 8 bits"},
      // Before, 999 went out as 231 and 300 as 44, and the run said nothing.
      {{"--port", "SIM", "measure", "999"}, "give 1 to 256"},
      {{"--port", "SIM", "measure", "257"}, "give 1 to 256"},
      {{"--port", "SIM", "measure", "4294967297"}, "number of samples"},
      {{"--port", "SIM", "--export", "f.txt", "measure", "5"}, "--export follows measure"},
      {{"--port", "SIM", "measure", "5", "--export", ""}, "file name"},
      {{"--port", "SIM", "W=1", "set"}, "'W=1' belongs after set"},
      {{"--port", "SIM", "load", "W=1"}, "belongs after set"},
      {{"--port", "SIM", "set", "Q=1"}, "unknown setting 'Q'"},
      {{"--port", "SIM", "set", "K=1", "k=2"}, "'k' given twice"},
      {{"--port", "SIM", "set", "type=PID"}, "type must be PSD, BPSD or ON-OFF"},
      {{"--port", "SIM", "set", "filter=4"}, "filter must be 0, 1, 2 or 3"},
      {{"--port", "SIM", "set", "filter=1.5"}, "filter must be"},
      {{"--port", "SIM", "set", "K"}, "unknown command 'K'"},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.words);
    EXPECT_FALSE(p.ok) << c.reason;
    // Looks for the reason anywhere in the message, so the wording around it may change without
    // breaking the row.
    EXPECT_NE(p.error.find(c.reason), std::string::npos) << p.error;
  }
}

TEST(CliArgs, CommandsRepeatAndOptionValuesStayValues) {
  // A file may be named like a command; the value belongs to its option.
  const Parsed p = parse({"set", "K=2", "measure", "5", "--export", "load", "set", "K=3", "measure",
                          "6", "--port=SIM", "--timeout=2"});
  ASSERT_TRUE(p.ok) << p.error;
  // Four commands, not five: the word load after --export is a file name and must not start a
  // command.
  ASSERT_EQ(p.options.commands.size(), 4u);
  EXPECT_EQ(p.options.commands[0].settings.iK, 2.0f);
  EXPECT_EQ(p.options.commands[1].exportFile, "load");
  // Each set keeps its own settings, so the second K does not overwrite the first.
  EXPECT_EQ(p.options.commands[2].settings.iK, 3.0f);
  EXPECT_EQ(p.options.commands[3].samples, 6u);
  // The file named for the first measure does not carry over; the second falls back to the
  // default.
  EXPECT_EQ(p.options.commands[3].exportFile, "Ht.txt");
  EXPECT_EQ(p.options.timeoutMs, 2000);
}

// As with help, an unknown command before the option does not hide it. The printed line must
// contain the version the build defines.
TEST(CliArgs, VersionNeedsNothingElse) {
  EXPECT_TRUE(parse({"--version"}).options.version);
  EXPECT_TRUE(parse({"frob", "--version"}).options.version);
  EXPECT_NE(versionLine().find(KESTRION_VERSION), std::string::npos);
}

// Both ends of the range and the value just below the top. 256 has 0 in its low 8 bits, as the
// refused 0 and 512 do, yet must pass; the table of refusals covers 0 and 257, just outside.
TEST(CliArgs, AcceptsCountsFromOneTo256) {
  for (const char* count : {"1", "255", "256"}) {
    const Parsed p = parse({"--port", "SIM", "measure", count});
    EXPECT_TRUE(p.ok) << count << ": " << p.error;
  }
}

}  // namespace
}  // namespace kestrion::cli
