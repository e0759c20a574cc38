// kestrion-cli as a script runs it, against the built-in SIM board, and its
// refusals of bad command lines, unknown ports and failed opens.
#include <regex>

#include "cli_process.h"
#include "exit_codes.h"

namespace kestrion::test {
namespace {

using cli::kExitExportFailed;
using cli::kExitOk;
using cli::kExitOpenFailed;
using cli::kExitUnknownPort;
using cli::kExitUsage;

const char* const kExampleSet[] = {"set",    "W=1",       "Tvz=0.1",  "type=PSD",
                                   "K=1.5",  "Ti=2",      "Td=0.5",   "N=10",
                                   "Beta=1", "Awindup=0", "filter=2", "Hyst=0.5"};
const char* const kExampleJson =
    R"({"W":1,"Tvz":0.1015625,"type":"PSD","K":1.5,"Ti":2,"Td":0.5,"N":10,"Beta":1,)"
    R"("Awindup":0,"filter":2,"Hyst":0.5})";

using CliSim = CliTest;

TEST_F(CliSim, MeasureWritesOneLineASampleInTheExportFormat) {
  const CliResult r = run({"--port", "SIM", "measure", "200", "--export", "t.txt"});
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  EXPECT_EQ(r.out, "200 samples written to t.txt\n");
  const std::string text = readFile(scratch + "/t.txt");
  const std::string header =
      "#\tExported regulator runtime data\r\n"
      "Sample number\tW (set value)\tU(dac)\tU(regulator)\tY\r\n";
  ASSERT_EQ(text.compare(0, header.size(), header), 0) << text.substr(0, 120);
  const std::vector<std::string> rows = lines(text.substr(header.size()));
  ASSERT_EQ(rows.size(), 200u);
  const std::regex row(R"((\d+)\.000000\t-?\d+\.\d{6}\t-?\d+\.\d{6}\t0\.000000\t-?\d+\.\d{6}\r)");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(rows[i], m, row)) << i << ": " << rows[i];
    EXPECT_EQ(std::stoul(m[1]), i);
  }
}

TEST_F(CliSim, SetPrintsTheValuesAsSentAndLoadReadsThemBack) {
  std::vector<std::string> args{"--port", "SIM", "--json"};
  args.insert(args.end(), std::begin(kExampleSet), std::end(kExampleSet));
  args.push_back("load");
  const CliResult r = run(args);
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  EXPECT_EQ(r.out, std::string(kExampleJson) + "\n" + kExampleJson + "\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(CliSim, LoadPrintsLinesThatSetTakes) {
  const CliResult loaded = run({"--port", "SIM", "load"});
  ASSERT_EQ(loaded.exitCode, kExitOk) << loaded.err;
  const std::vector<std::string> words = lines(loaded.out);
  ASSERT_EQ(words.size(), 11u) << loaded.out;
  EXPECT_EQ(words[0].rfind("W=", 0), 0u);
  EXPECT_EQ(words[2].rfind("type=", 0), 0u);

  std::vector<std::string> args{"--port", "SIM", "set"};
  args.insert(args.end(), words.begin(), words.end());
  const CliResult set = run(args);
  ASSERT_EQ(set.exitCode, kExitOk) << set.err;
  EXPECT_EQ(set.out, loaded.out);
}

TEST_F(CliSim, SettingsNotGivenAreTheEmptyFormsAndTheFilterGoesOutAsOne) {
  const CliResult r = run({"--port", "SIM", "--json", "set", "K=2,5", "Ti=70"});
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  EXPECT_EQ(r.out, R"({"W":0,"Tvz":0,"type":null,"K":2.5,"Ti":63,"Td":0,"N":0,"Beta":0,)"
                   R"("Awindup":0,"filter":1,"Hyst":0})"
                   "\n");
}

TEST_F(CliSim, BadArgumentsAndUnknownPortsHaveTheirOwnCodes) {
  const struct {
    std::vector<std::string> args;
    int code;
    const char* message;
  } cases[] = {
      {{"--port", "SIM"}, kExitUsage, "no command given"},
      {{"--port", "SIM", "set", "type=PID"}, kExitUsage, "type must be PSD, BPSD or ON-OFF"},
      {{"--port", "SIM", "measure", "256"}, kExitUsage, "low 8 bits"},
      {{"--port", "NOSUCH", "load"}, kExitUnknownPort, "unknown port NOSUCH"},
      {{"--port", "SIMULATE", "load"}, kExitUnknownPort, "at most 6 characters"},
      {{"--port", "../x", "load"}, kExitUnknownPort, "unknown port ../x"},
      {{"--device", "/nonexistent/tty", "load"}, kExitUnknownPort, "No such file"},
  };
  for (const auto& c : cases) {
    const CliResult r = run(c.args);
    EXPECT_EQ(r.exitCode, c.code) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(CliSim, AFailedOpenReportsTheNotice) {
  // A device that is no terminal: the line cannot be set up.
  const CliResult r = run({"--device", "/dev/null", "load"});
  EXPECT_EQ(r.exitCode, kExitOpenFailed);
  EXPECT_NE(r.err.find("/dev/null: Failed to open COM port."), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(CliSim, AnExportThatCannotBeWrittenFails) {
  const CliResult r = run({"--port", "SIM", "measure", "3", "--export", "no/such/dir/t.txt"});
  EXPECT_EQ(r.exitCode, kExitExportFailed);
  EXPECT_NE(r.err.find("no/such/dir/t.txt: Failed to write the export file."), std::string::npos)
      << r.err;
}

TEST_F(CliSim, HelpDocumentsCommandsAndExitCodes) {
  const CliResult r = run({"--help"});
  EXPECT_EQ(r.exitCode, kExitOk);
  for (const char* part : {"load", "set NAME=VALUE", "measure SAMPLES [--export FILE]",
                           "--timeout SECONDS", "--device PATH", "--json", "Exit status"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace kestrion::test
