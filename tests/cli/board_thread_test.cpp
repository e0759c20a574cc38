// kestrion-cli against the emulated board on a pseudo-terminal: the board
// in-process where the test reads what it received, and the kestrion-board
// program where the test runs it as a user would.
#include "linux/board_thread.h"

#include <signal.h>
#include <sys/file.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "cli/exit_codes.h"
#include "cli_process.h"

namespace kestrion::test {
namespace {

using Bytes = std::vector<uint8_t>;

const std::vector<std::string> kExampleSet = {"set",    "W=1",       "Tvz=0.1",  "type=PSD",
                                              "K=1.5",  "Ti=2",      "Td=0.5",   "N=10",
                                              "Beta=1", "Awindup=0", "filter=2", "Hyst=0.5"};
// As sent: a PSD image carries Ti, not the hysteresis, which reads 0.
const std::string kExampleJson =
    R"({"W":1,"Tvz":0.1015625,"type":"PSD","K":1.5,"Ti":2,"Td":0.5,"N":10,"Beta":1,)"
    R"("Awindup":0,"filter":2,"Hyst":0})";

// The two settings frames of that set: image 01 0A A0 1A 06 00 80 | 02 02 80
// 04 00 00 02, under ids 0 and 1 with control 0x27, each with its checksum.
const Bytes kExampleFrames = {0xAA, 0xAA, 0xAA, 0x00, 0x27, 0x01, 0x0A, 0xA0, 0x1A, 0x06,
                              0x00, 0x80, 0x9A, 0x73, 0x55, 0xAA, 0xAA, 0xAA, 0x01, 0x27,
                              0x02, 0x02, 0x80, 0x04, 0x00, 0x00, 0x02, 0xF0, 0xB2, 0x55};

std::vector<std::string> with(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

class CliBoard : public CliTest {
 protected:
  void TearDown() override {
    board.stop();
    CliTest::TearDown();
  }

  bool startBoard(const sim::BoardOptions& faults = {}, double timeScale = 1.0) {
    return board.start(aliasFolder, faults, timeScale);
  }

  BoardThread board;
};

TEST_F(CliBoard, SetPutsTheSettingsFramesOnTheWire) {
  ASSERT_TRUE(startBoard());
  const CliResult r = run(with({"--device", board->devicePath(), "--json"}, kExampleSet));
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  EXPECT_EQ(r.out, kExampleJson + "\n");
  EXPECT_EQ(board->received(), kExampleFrames);
  const regSettings_float kept = board->settings();
  EXPECT_EQ(kept.iRegul, REGUL_PSD);
  EXPECT_EQ(kept.iK, 1.5f);
  EXPECT_EQ(kept.iTi, 2.0f);
  EXPECT_EQ(kept.iFltr, 2.0f);
  // The alias made for the device path is gone with the run; the board's
  // stays, with its lock.
  std::set<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(aliasFolder))
    left.insert(e.path().filename());
  EXPECT_EQ(left, (std::set<std::string>{board->alias(), board->alias() + ".lock"}));
}

TEST_F(CliBoard, LoadReadsBackWhatAnEarlierRunSent) {
  ASSERT_TRUE(startBoard());
  ASSERT_EQ(run(with({"--port", board->alias()}, kExampleSet)).exitCode, cli::kExitOk);
  const CliResult r = run({"--port", board->alias(), "--json", "load"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  EXPECT_EQ(r.out, kExampleJson + "\n");
}

TEST_F(CliBoard, SetFailsWhenTheSecondPacketIsNotAcknowledged) {
  sim::BoardOptions faults;
  faults.fault = sim::Fault::AckWrongId;
  faults.nth = 2;
  ASSERT_TRUE(startBoard(faults));
  const CliResult r = run(with({"--port", board->alias(), "--timeout", "1"}, kExampleSet));
  EXPECT_EQ(r.exitCode, cli::kExitTimeout);
  EXPECT_NE(r.err.find("set: no answer from the board"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("not acknowledged"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

// Before, a load whose only answer failed its checksum said "no answer from
// the board", which sends the user to the cable's other end.
TEST_F(CliBoard, AnAnswerWithABadChecksumIsSaidToBeCorrupted) {
  sim::BoardOptions faults;
  faults.fault = sim::Fault::CorruptFrame;
  faults.nth = 1;  // the acknowledgement of the read
  ASSERT_TRUE(startBoard(faults));
  const CliResult r = run({"--port", board->alias(), "--timeout", "1", "load"});
  EXPECT_EQ(r.exitCode, cli::kExitTimeout);
  EXPECT_NE(r.err.find("load: the board's answer was corrupted (checksum)"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("no answer"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

// The board names the wrong command in its answer to the second packet: the
// protocol abandons the write with a reset, and the run must not pass for a
// sent set.
TEST_F(CliBoard, SetFailsWhenTheBoardRefusesTheSecondPacket) {
  sim::BoardOptions faults;
  faults.fault = sim::Fault::AckWrongCommand;
  faults.nth = 2;
  ASSERT_TRUE(startBoard(faults));
  const CliResult r = run({"--port", board->alias(), "--timeout", "5", "set", "--replace", "K=1"});
  EXPECT_EQ(r.exitCode, cli::kExitLinkFailed) << r.err;
  EXPECT_NE(r.err.find("the write was abandoned"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

// Before set merged, "set K=2" sent W 0, Tvz 0 and no type with it.
TEST_F(CliBoard, SetReadsFirstAndChangesOnlyTheFieldsGiven) {
  ASSERT_TRUE(startBoard());
  const regSettings_float before = board->settings();
  const CliResult r = run({"--port", board->alias(), "set", "K=2"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  const regSettings_float after = board->settings();
  EXPECT_EQ(after.iK, 2.0f);
  for (auto field : {&regSettings_float::iW, &regSettings_float::iTvz, &regSettings_float::iTi,
                     &regSettings_float::iTd, &regSettings_float::iN, &regSettings_float::iBeta,
                     &regSettings_float::iAwindup, &regSettings_float::iFltr})
    EXPECT_EQ(after.*field, before.*field);
  EXPECT_EQ(after.iRegul, before.iRegul);
  // One read (its request and the host's two acknowledgements), one write.
  const Bytes& wire = board->received();
  ASSERT_GE(wire.size(), 5u);
  EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 5), (Bytes{0xAA, 0xAA, 0xAA, 0x00, 0x10}));
  EXPECT_EQ(std::count(wire.begin(), wire.end(), 0x55), 5) << "frames: read, 2 acks, 2 packets";
}

// The sampling period for the deadline and the metrics: --tvz, else the
// board's settings, read before the measurement.
TEST_F(CliBoard, MeasureReadsTvzFirstUnlessGivenIt) {
  ASSERT_TRUE(startBoard({}, 10.0));
  ASSERT_EQ(run({"--port", board->alias(), "measure", "5"}).exitCode, cli::kExitOk);
  ASSERT_GE(board->received().size(), 5u);
  EXPECT_EQ(board->received()[4], 0x10) << "a read first";
  ASSERT_TRUE(startBoard({}, 10.0));
  ASSERT_EQ(run({"--port", board->alias(), "measure", "5", "--tvz", "0.03125"}).exitCode,
            cli::kExitOk);
  ASSERT_GE(board->received().size(), 5u);
  EXPECT_EQ(board->received()[4], 0x31) << "the measurement at once";
}

TEST_F(CliBoard, MeasureExportsTheStream) {
  ASSERT_TRUE(startBoard({}, 10.0));
  const CliResult r = run({"--port", board->alias(), "measure", "50"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  EXPECT_EQ(r.out, "50 samples written to Ht.txt\n");
  EXPECT_EQ(lines(readFile(scratch + "/Ht.txt")).size(), 52u);
}

// 256, the whole buffer, as the window takes it: the board is sent 0 and
// sends ids 0 to 255 (before: refused as a count whose low 8 bits are 0).
TEST_F(CliBoard, MeasureOf256ExportsTheWholeBuffer) {
  ASSERT_TRUE(startBoard({}, 10.0));
  const CliResult r = run({"--port", board->alias(), "measure", "256", "--tvz", "0.004"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  EXPECT_EQ(r.out, "256 samples written to Ht.txt\n");
  EXPECT_EQ(lines(readFile(scratch + "/Ht.txt")).size(), 258u);
  EXPECT_NE(r.err.find("256 of 256 samples"), std::string::npos) << r.err;
}

// Without the end marker, a measurement whose samples all arrived is
// complete once its time is up (before: exit 5 and nothing exported).
TEST_F(CliBoard, AMissingEndMarkerAloneStillCompletesTheMeasurement) {
  sim::BoardOptions faults;
  faults.fault = sim::Fault::NoEndMarker;
  ASSERT_TRUE(startBoard(faults));
  const CliResult r = run({"--port", board->alias(), "--timeout", "1", "measure", "10"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  EXPECT_EQ(r.out, "10 samples written to Ht.txt\n");
  EXPECT_NE(r.err.find("the end marker did not come"), std::string::npos) << r.err;
  EXPECT_EQ(lines(readFile(scratch + "/Ht.txt")).size(), 12u);
}

// A measurement that ended by its deadline leaves the protocol measuring:
// the next command's request gives way to a reset and goes again once the
// board has acknowledged it (before: exit 5, "the protocol was reset
// meanwhile").
TEST_F(CliBoard, ACommandAfterAMissingEndMarkerWaitsForTheReset) {
  sim::BoardOptions faults;
  faults.fault = sim::Fault::NoEndMarker;
  ASSERT_TRUE(startBoard(faults));
  const CliResult r =
      run({"--port", board->alias(), "--timeout", "1", "measure", "10", "load", "measure", "5"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  const std::vector<std::string> out = lines(r.out);
  ASSERT_GE(out.size(), 3u) << r.out;
  EXPECT_EQ(out.front(), "10 samples written to Ht.txt");
  EXPECT_NE(r.out.find("K="), std::string::npos) << "the load printed the settings: " << r.out;
  EXPECT_EQ(out.back(), "5 samples written to Ht.txt");
}

// The default step settles, so its last samples are short ones, which reach
// the host with no full sample after them: without the end marker they come
// once the line is quiet (before: 104 of 255 exported, exit 8).
TEST_F(CliBoard, AMissingEndMarkerLosesNoneOfTheShortSamplesThatCame) {
  sim::BoardOptions faults;
  faults.fault = sim::Fault::NoEndMarker;
  ASSERT_TRUE(startBoard(faults, 10.0));
  const CliResult r =
      run({"--port", board->alias(), "--timeout", "1", "measure", "255", "--tvz", "0.004"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  EXPECT_EQ(r.out, "255 samples written to Ht.txt\n");
  EXPECT_EQ(lines(readFile(scratch + "/Ht.txt")).size(), 257u);
}

// Samples that did not come: what arrived is exported, the exit status is 8
// and the message names the missing ids (before: exit 0, or exit 5 and
// nothing exported).
TEST_F(CliBoard, AnIncompleteMeasurementExportsWhatArrivedAndSaysWhatIsMissing) {
  const struct {
    sim::Fault fault;
    unsigned nth;
    const char* missing;
    std::size_t rows;
  } cases[] = {
      // The read of Tvz first takes the board's first three frames.
      {sim::Fault::DropFrame, 3 + 17, "49 of 50 samples; missing 16", 49},
      {sim::Fault::CutStream, 20, "20 of 50 samples; missing 20..49", 20},
  };
  for (const auto& c : cases) {
    sim::BoardOptions faults;
    faults.fault = c.fault;
    faults.nth = c.nth;
    ASSERT_TRUE(startBoard(faults, 4.0));
    const CliResult r = run({"--port", board->alias(), "--timeout", "1", "measure", "50"});
    EXPECT_EQ(r.exitCode, cli::kExitIncomplete) << r.err;
    EXPECT_NE(r.err.find("incomplete measurement: " + std::string(c.missing)), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, std::to_string(c.rows) + " of 50 samples written to Ht.txt\n");
    EXPECT_EQ(lines(readFile(scratch + "/Ht.txt")).size(), c.rows + 2);
  }
}

// The port lost in the middle: the samples so far are exported, exit 7, and
// the message starts on a line of its own after the progress bar (before:
// nothing exported, and "...93/255 sampleskestrion-cli: ..." on one line).
TEST_F(CliBoard, ALostPortExportsWhatArrivedOnALineAfterTheProgressBar) {
  ASSERT_TRUE(startBoard());
  const std::string alias = board->alias();
  std::thread pull([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    board.stop();
  });
  RunOptions terminal;
  terminal.terminalStderr = true;
  const CliResult r = run({"--port", alias, "measure", "255"}, terminal);
  pull.join();
  EXPECT_EQ(r.exitCode, cli::kExitLinkFailed) << r.err;
  EXPECT_NE(r.err.find("COM port connection lost."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("/255 samples"), std::string::npos) << r.err;
  for (std::size_t at = r.err.find("kestrion-cli:"); at != std::string::npos;
       at = r.err.find("kestrion-cli:", at + 1))
    EXPECT_TRUE(at == 0 || r.err[at - 1] == '\n') << r.err;
  const std::size_t rows = lines(readFile(scratch + "/Ht.txt")).size();
  EXPECT_GT(rows, 2u);
  EXPECT_LT(rows, 257u);
  EXPECT_NE(r.out.find(" of 255 samples written to Ht.txt"), std::string::npos) << r.out;
}

// A port another program holds: said so, not taken for missing permission.
TEST_F(CliBoard, APortHeldByAnotherProgramSaysSo) {
  ASSERT_TRUE(startBoard());
  const int held = open(board->devicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const CliResult r = run({"--port", board->alias(), "load"});
  close(held);
  EXPECT_EQ(r.exitCode, cli::kExitOpenFailed) << r.err;
  EXPECT_NE(r.err.find("held by another program"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("dialout"), std::string::npos) << r.err;
}

// The tuner from the board's default set (at 8 times real time): within
// four experiments and 30 s of board time a set with a far lower measured
// ITAE within the limits, each experiment announced with its length, and
// without --apply the set in force back on the board.
TEST_F(CliBoard, TuneFindsABetterSetAndPutsTheSetInForceBack) {
  ASSERT_TRUE(startBoard({}, 8.0));
  const regSettings_float before = board->settings();
  const CliResult r =
      run({"--port", board->alias(), "--json", "tune", "--max-overshoot", "5", "--max-ms", "1.6"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  const auto report = nlohmann::json::parse(r.out);
  const auto& experiments = report.at("experiments");
  ASSERT_GE(experiments.size(), 2u);
  EXPECT_LE(experiments.size(), 4u);
  EXPECT_EQ(experiments[0].at("kind"), "identification");
  EXPECT_EQ(experiments[0].at("samples"), 255);
  EXPECT_LE(report.at("boardSeconds").get<double>(), 30.0);
  const auto& best = experiments.at(report.at("best").get<std::size_t>());
  EXPECT_EQ(best.at("kind"), "confirmation");
  const double inForceItae = experiments[0]["metrics"]["itae"].get<double>();
  EXPECT_LT(best["metrics"]["itae"].get<double>(), 0.5 * inForceItae);
  EXPECT_LE(best["metrics"]["overshootPercent"].get<double>(), 5.0);
  EXPECT_LE(best["robustness"]["ms"].get<double>(), 1.6);
  EXPECT_NEAR(report["model"]["T1"].get<double>(), 0.5, 0.025);
  EXPECT_FALSE(report.at("applied").get<bool>());
  EXPECT_TRUE(report.at("restored").get<bool>());
  EXPECT_EQ(board->settings().iK, before.iK);
  EXPECT_EQ(board->settings().iTi, before.iTi);
  EXPECT_NE(r.err.find("tune: experiment 1 of 4: 255 samples, 8.0 s"), std::string::npos) << r.err;
}

TEST_F(CliBoard, TuneApplyWritesTheBestSet) {
  ASSERT_TRUE(startBoard({}, 8.0));
  const CliResult r = run({"--port", board->alias(), "tune", "--apply"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  EXPECT_NE(r.out.find("  2  confirmation"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Board time "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(", written to the board:"), std::string::npos) << r.out;
  // The best set's lines close the report, as set takes them.
  const std::vector<std::string> rows = lines(r.out);
  ASSERT_GE(rows.size(), 11u);
  const std::string k = rows[rows.size() - 8];
  ASSERT_EQ(k.rfind("K=", 0), 0u) << k;
  EXPECT_EQ(board->settings().iK, std::stof(k.substr(2)));
}

// Ctrl-C twice, SIGTERM, SIGHUP: the run ends after the exchange in
// progress with the report and the set in force back, exit 130.
TEST_F(CliBoard, TuneEndsAtASignalWithTheSetInForceBack) {
  for (const auto& [signal, again] : {std::pair{SIGINT, 1}, {SIGTERM, 0}, {SIGHUP, 0}}) {
    SCOPED_TRACE(signal);
    ASSERT_TRUE(startBoard({}, 8.0));
    const regSettings_float before = board->settings();
    RunOptions interrupt;
    interrupt.interruptAfter = std::chrono::milliseconds(1200);  // in the second experiment
    interrupt.signal = signal;
    interrupt.again = again;
    const CliResult r = run({"--port", board->alias(), "--json", "tune"}, interrupt);
    EXPECT_EQ(r.exitCode, cli::kExitInterrupted) << r.err;
    const auto report = nlohmann::json::parse(r.out);
    EXPECT_TRUE(report.at("cancelled").get<bool>());
    EXPECT_TRUE(report.at("restored").get<bool>());
    EXPECT_GE(report.at("experiments").size(), 1u);
    EXPECT_EQ(board->settings().iK, before.iK);
    EXPECT_EQ(board->settings().iTd, before.iTd);
    EXPECT_NE(r.err.find("interrupted"), std::string::npos) << r.err;
    board.stop();
  }
}

// A write takes three acknowledgements (the reset before it, two packets).
// The board refuses the second packet of the confirmation's set, the write
// is abandoned, the port is still there, and the set in force goes back.
// Before, exit 7 passed for a lost port and the board kept what it had.
TEST_F(CliBoard, TuneWritesTheSetInForceBackAfterAnAbandonedWrite) {
  sim::BoardOptions faults;
  faults.fault = sim::Fault::AckWrongCommand;
  faults.nth = 6;
  ASSERT_TRUE(startBoard(faults, 8.0));
  const regSettings_float before = board->settings();
  const CliResult r = run({"--port", board->alias(), "--timeout", "2", "tune"});
  EXPECT_EQ(r.exitCode, cli::kExitLinkFailed) << r.err;
  EXPECT_NE(r.out.find("The set in force is back on the board."), std::string::npos) << r.out;
  EXPECT_EQ(board->settings().iK, before.iK);
  EXPECT_EQ(board->settings().iTi, before.iTi);
  EXPECT_EQ(board->settings().iTd, before.iTd);
}

// The write-back itself is abandoned (the third write): a failure, and the
// message names what the board may hold. Before, the run passed.
TEST_F(CliBoard, TuneSaysWhatTheBoardMayHoldWhenTheWriteBackFails) {
  sim::BoardOptions faults;
  faults.fault = sim::Fault::AckWrongCommand;
  faults.nth = 9;
  ASSERT_TRUE(startBoard(faults, 8.0));
  const CliResult r =
      run({"--port", board->alias(), "--timeout", "2", "--json", "tune", "--experiments", "2"});
  EXPECT_EQ(r.exitCode, cli::kExitLinkFailed) << r.err;
  EXPECT_NE(r.err.find("the board may still hold K="), std::string::npos) << r.err;
  const auto report = nlohmann::json::parse(r.out);
  EXPECT_FALSE(report.at("restored").get<bool>());
  ASSERT_FALSE(report.at("boardMayHold").is_null());
  EXPECT_EQ(report["boardMayHold"], report["experiments"][1]["set"]);
}

// The kestrion-board program, its first line read for the port to use.
class BoardProgram {
 public:
  explicit BoardProgram(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return;
    std::vector<std::string> words{KESTRION_BOARD_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') firstLine += c;
    close(out[0]);
  }
  ~BoardProgram() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status;
    waitpid(pid_, &status, 0);
  }
  std::string alias() const { return firstLine.substr(firstLine.find(' ') + 1); }

  std::string firstLine;  // "<device path> <alias>"

 private:
  pid_t pid_ = -1;
};

TEST_F(CliBoard, LoadThroughTheBoardProgramsAlias) {
  BoardProgram board({"--alias-dir", aliasFolder});
  ASSERT_NE(board.firstLine.find(" BRD"), std::string::npos) << board.firstLine;
  const CliResult r = run({"--port", board.alias(), "load"});
  ASSERT_EQ(r.exitCode, cli::kExitOk) << r.err;
  EXPECT_EQ(lines(r.out).size(), 11u) << r.out;
}

// Stray frames every millisecond: each one used to restart the time-out, so
// load waited for ever. Now they never extend it.
TEST_F(CliBoard, AStrayFloodEndsLoadWithinTheTimeout) {
  BoardProgram board({"--alias-dir", aliasFolder, "--fault", "stray", "--stray-ms", "1"});
  ASSERT_NE(board.firstLine.find(" BRD"), std::string::npos) << board.firstLine;
  RunOptions limited;
  limited.limit = std::chrono::seconds(20);
  const CliResult r = run({"--port", board.alias(), "--timeout", "1", "load"}, limited);
  EXPECT_NE(r.exitCode, -1) << "still waiting after 20 s";
  EXPECT_LT(r.took, std::chrono::seconds(2));
  if (r.exitCode != cli::kExitOk) {
    EXPECT_NE(r.err.find("load: no answer from the board"), std::string::npos) << r.err;
  }
}

// ports lists a running board with its device, and who holds that device,
// without opening any port.
TEST_F(CliBoard, PortsListsARunningBoardAndWhoHoldsIt) {
  BoardProgram board({"--alias-dir", aliasFolder});
  ASSERT_NE(board.firstLine.find(" BRD"), std::string::npos) << board.firstLine;
  const std::string device = board.firstLine.substr(0, board.firstLine.find(' '));
  const auto entryOf = [&](const std::string& out) {
    const nlohmann::json listing = nlohmann::json::parse(out);
    for (const auto& p : listing.at("ports"))
      if (p.at("name") == board.alias()) return p;
    return nlohmann::json();
  };
  const CliResult free = run({"ports", "--json"});
  ASSERT_EQ(free.exitCode, cli::kExitOk) << free.err;
  const auto entry = entryOf(free.out);
  ASSERT_FALSE(entry.is_null()) << free.out;
  EXPECT_EQ(entry.at("device"), device);
  EXPECT_TRUE(entry.at("board").get<bool>());
  EXPECT_EQ(entry.at("use"), "free");

  const int held = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const CliResult busy = run({"--json", "ports"});
  close(held);
  const auto holders = entryOf(busy.out).at("holders");
  EXPECT_EQ(entryOf(busy.out).at("use"), "held") << busy.out;
  ASSERT_EQ(holders.size(), 1u) << busy.out;
  EXPECT_EQ(holders[0].at("pid").get<int>(), getpid());

  const CliResult table = run({"ports"});
  EXPECT_NE(table.out.find(board.alias() + " "), std::string::npos) << table.out;
  EXPECT_NE(table.out.find(device + "  kestrion-board"), std::string::npos) << table.out;
}

TEST_F(CliBoard, ASilentBoardEndsLoadWithinTheTimeout) {
  BoardProgram board({"--alias-dir", aliasFolder, "--fault", "silent"});
  ASSERT_NE(board.firstLine.find(" BRD"), std::string::npos) << board.firstLine;
  const auto start = std::chrono::steady_clock::now();
  const CliResult r = run({"--port", board.alias(), "--timeout", "1", "load"});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.exitCode, cli::kExitTimeout);
  EXPECT_NE(r.err.find("load: no answer from the board on " + board.alias() + " within 1 s"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
  // It waited for the time-out, and not without end (generous for a busy machine).
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::seconds(15));
}

}  // namespace
}  // namespace kestrion::test
