/*
 * Runs the given commands in order over one opened port and stops at the first exit code other
 * than kExitOk. A command that talks to the board fills a Run, and exchange() posts its request
 * and feeds the answers from the result queue to handle() until the Run is complete, failed or
 * past its deadline. What one command learns serves the later ones: the last settings, the
 * sampling period, the step model and the relay points. The relay and tune commands put
 * experimental sets on the board, so both go through a SetInForceGuard and writeBack() before they
 * report.
 */
#include "cli/session.h"

#include <chrono>
#include <cstring>

#include "cli/cli_system.h"
#include "cli/exit_codes.h"
#include "cli/file_commands.h"
#include "cli/metrics_json.h"
#include "cli/ports_command.h"
#include "cli/progress.h"
#include "cli/relay_report.h"
#include "cli/settings_text.h"
#include "cli/tune_report.h"
#include "kestrion_version.h"
#include "model/atomic_file.h"
#include "model/identification.h"
#include "model/metrics_text.h"
#include "model/relay_analysis.h"
#include "model/relay_check.h"
#include "model/relay_suggestion.h"
#include "model/repeat_stats.h"
#include "model/run_file.h"
#include "model/sampling_period.h"
#include "model/set_in_force.h"
#include "model/step_analysis.h"
#include "model/trace_csv.h"
#include "tune/tuner.h"

namespace kestrion::cli {

namespace {

// A notice without its line end, for quoting it in a message of our own.
std::string withoutLineEnd(const char* text) {
  // The text must not be null, as the string is built straight from it. "Failed\r\n" loses both
  // end characters; a line end inside the text stays.
  std::string s = text;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// The time-outs arrive in milliseconds divided by 1000.0, so 1500 ms comes in as 1.5.
std::string seconds(double s) {
  return shortestFloat(static_cast<float>(s)) + " s";
}

// Keeps the fraction of a second down to the clock's tick, which a cast to whole seconds would
// drop: 200 samples of 0.0125 s give 2.5 s, not 2 s.
std::chrono::steady_clock::duration asDuration(double s) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(s));
}

// An unknown figure becomes a JSON null, so its key stays in the object and a reader can tell
// unknown from zero.
nlohmann::ordered_json orNull(const std::optional<double>& v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

// Turns the table of figures around: the outer keys are the statistics, the inner ones the figure
// names. A figure unknown in some run keeps its place in all four objects as null.
nlohmann::ordered_json repeatJson(const std::vector<StepMetrics>& runs,
                                  const std::vector<FigureSpread>& spread) {
  nlohmann::ordered_json j;
  j["runs"] = nlohmann::ordered_json::array();
  for (const StepMetrics& m : runs) j["runs"].push_back(metricsJson(m));
  // The four objects and the flagged list are created before the loop, so they exist, empty, even
  // when there are no figures. The ordered JSON type keeps this order in the output.
  for (const char* key : {"mean", "std", "min", "max"}) j[key] = nlohmann::ordered_json::object();
  j["flagged"] = nlohmann::ordered_json::array();
  for (const FigureSpread& f : spread) {
    j["mean"][f.name] = orNull(f.mean);
    j["std"][f.name] = orNull(f.std);
    j["min"][f.name] = orNull(f.min);
    j["max"][f.name] = orNull(f.max);
    if (f.flagged) j["flagged"].push_back(f.name);
  }
  return j;
}

// One line a figure: mean, deviation, range, and the flag.
std::string repeatText(const std::vector<FigureSpread>& spread, std::size_t runs) {
  std::string t = std::to_string(runs) + " runs: figure, mean, std, min..max\n";
  char line[160];
  for (const FigureSpread& f : spread) {
    // Only the mean is tested, and the other three are dereferenced on its strength. Whoever fills
    // a FigureSpread must therefore set all four values or leave the mean empty.
    if (!f.mean)
      std::snprintf(line, sizeof line, "  %-18s unknown in a run\n", f.name);
    else
      std::snprintf(line, sizeof line, "  %-18s %-10.4g %-10.3g %.4g..%.4g%s\n", f.name, *f.mean,
                    *f.std, *f.min, *f.max, f.flagged ? "  SPREAD over 5 % of the mean" : "");
    t += line;
  }
  return t;
}

}  // namespace

// One request and all that came back for it. The caller fills in the request, exchange() sets the
// times and the ending, and handle() the results. Nothing clears gotResult, samplesSeen or the
// store for a second use, so each exchange needs a fresh Run.
struct Session::Run {
  Run(Exchange e, const char* w) : exchange(e), what(w) {}
  Exchange exchange;
  // Held as a pointer, so the text must outlive the Run; the callers here pass string literals.
  const char* what;            // the command, for messages
  const char* waitedFor = "";  // said when the deadline passes
  regSettings_float toSend{};  // Write
  unsigned samples = 0;        // Measure: as typed
  std::string exportFile;      // Measure
  std::string plotFile;        // Measure: a report image, or empty
  double period = 0;           // Measure: seconds a sample
  bool interruptible = false;  // ends when io_.interrupted is set
  bool resendDropped = false;  // a request dropped for a reset goes again after it
  // progressBy bounds the wait for the first sign of life, hardBy the whole exchange, and the
  // earlier of the two counts. They differ only for a measurement, until its first sample arrives.
  Clock::time_point started, progressBy, hardBy;

  Ending ending = Ending::Deadline;
  bool gotResult = false;
  bool idleWithoutResult = false;  // the protocol was reset before any result
  bool corrupted = false;          // a frame failed its checksum meanwhile
  bool dropped = false;            // our request gave way to a reset
  int exitCode = kExitOk;          // for Ending::Failed
  // For a Write this is the set as it was sent, which comes back with MSG_REG_SET and can differ
  // from toSend.
  regSettings_float record{};
  MeasurementStore store;
  // The store's count at the last progress, by which onSamples() tells a buffer with news from a
  // repeated one.
  unsigned samplesSeen = 0;
};

Session::Session(MessageChannel& toComm, CommQueue& results, ExportFiles& files,
                 const Options& options, Io io)
    : toComm_(toComm), results_(results), files_(files), options_(options), io_(io) {}

// The progress bar is drawn without a line end, so the next message would be glued to it. The flag
// makes further calls harmless, which lets note() call this before every message.
void Session::endProgressLine() {
  if (!progressLineOpen_) return;
  std::fputc('\n', io_.err);
  progressLineOpen_ = false;
}

void Session::error(const std::string& text) {
  note("kestrion-cli: " + text);
}

void Session::note(const std::string& text) {
  endProgressLine();
  std::fprintf(io_.err, "%s\n", text.c_str());
}

// The port must be open before the first command runs. whyOpenFailed may be empty; it is kept
// rather than called here because it tries the device again, which makes sense only after a failed
// open.
int Session::run(const std::string& openName, const std::string& shownName,
                 const std::function<std::string()>& whyOpenFailed) {
  portName_ = shownName;
  whyOpenFailed_ = whyOpenFailed;
  if (!postOpenPort(toComm_, openName.c_str())) {
    error("the communication thread is not running");
    return kExitLinkFailed;
  }
  const int opened = awaitOpen();
  if (opened != kExitOk) return opened;
  for (const Command& command : options_.commands) {
    const int code = runCommand(command);
    if (code != kExitOk) return code;
  }
  return kExitOk;
}

// Waits for the port to open or for a notice that ends the attempt. The deadline is set once, so
// notices passed on meanwhile do not lengthen the wait.
int Session::awaitOpen() {
  const auto deadline = Clock::now() + std::chrono::milliseconds(options_.timeoutMs);
  Message m;
  while (nextResult(m, deadline)) {
    // The value -1 means keep waiting, which relies on no exit code being negative. noticeExit()
    // returns kExitOk for a notice it merely passes on, and that must not be taken for an opened
    // port, so it is turned back into -1 below.
    int code = -1;  // none yet
    if (m.id == MSG_PORT_OPENED) {
      code = kExitOk;
    } else if (m.id == MSG_MSGBOX && m.lParam) {
      const Notice notice = noticeCode(m.wParam);
      // The serial driver's own notices while it opens say, in the window's
      // words, that the line settings failed; the failed open that follows
      // says why in this system's words.
      code = notice == Notice::Other ? -1
                                     : noticeExit(notice, reinterpret_cast<const char*>(m.lParam));
      if (code == kExitOk) code = -1;  // passed on; the open goes on
    }
    // Released only now, because the notice text used above belongs to the message.
    releasePayload(Direction::ToUi, m);
    if (code >= 0) return code;
  }
  error("open: no answer from the communication thread within " +
        seconds(options_.timeoutMs / 1000.0));
  return kExitTimeout;
}

// Reports a notice and turns it into an exit code. Here kExitOk means only that the wait may go
// on, not that anything succeeded; both awaitOpen() and handle() depend on that.
int Session::noticeExit(Notice code, const char* text) {
  switch (code) {
    case Notice::OpenFailed:
      error(portName_ + ": " + withoutLineEnd(text));
      if (whyOpenFailed_) {
        const std::string why = whyOpenFailed_();
        if (!why.empty()) error(why);
      }
      return kExitOpenFailed;
    case Notice::PortClosed:
    case Notice::PortLost:
      error(portName_ + ": " + withoutLineEnd(text));
      // Read by writeBack(), which must not try to restore a set over a port that is gone. The
      // relay and tune commands clear it before their first experiment.
      portLost_ = true;
      return kExitLinkFailed;
    default:
      // Any other notice (a failed wait) is passed on; the thread carries on
      // after it.
      error(withoutLineEnd(text));
      return kExitOk;
  }
}

// Works from the Run alone, because handle() calls it a second time to repeat a request that was
// dropped. False means that nothing was posted.
bool Session::postRequest(const Run& run) {
  switch (run.exchange) {
    case Exchange::Read:
      return postGetSettings(toComm_);
    case Exchange::Write:
      return postSetSettings(toComm_, run.toSend);
    case Exchange::Measure:
      return postMeasure(toComm_, run.samples);
  }
  return false;
}

int Session::runCommand(const Command& command) {
  switch (command.kind) {
    case CommandKind::Load:
      return runLoad(command);
    case CommandKind::Set:
      return runSet(command);
    case CommandKind::Measure:
      return runMeasure(command);
    case CommandKind::Tune:
      return runTune(command);
    case CommandKind::Relay:
      return runRelay(command);
    case CommandKind::Analyze:
      return runAnalyze(command, files_, FileIo{io_.out, io_.err, options_.json, io_.library});
    case CommandKind::Identify:
      return runIdentify(command, files_, FileIo{io_.out, io_.err, options_.json, io_.library});
    case CommandKind::Plot:
    case CommandKind::Report:
      return runPlot(command, files_, FileIo{io_.out, io_.err, options_.json, io_.library});
    case CommandKind::Runs:
      return runRuns(FileIo{io_.out, io_.err, options_.json, io_.library});
    case CommandKind::Bode:
      // Without a settings exchange earlier in the same invocation, the board's power-on set
      // stands in. The relay points are those that earlier relay commands collected.
      return runBode(command, lastSettings_ ? asTheImageCarries(*lastSettings_) : boardPowerOnSet(),
                     relayPoints_, files_, FileIo{io_.out, io_.err, options_.json, io_.library});
    case CommandKind::Suggest:
      return runSuggest(command, files_, FileIo{io_.out, io_.err, options_.json, io_.library});
    case CommandKind::Ports:
      return runPorts(io_.out, io_.err, options_.json);
  }
  return kExitUsage;
}

void Session::printSettings(const regSettings_float& record,
                            const std::vector<LimitedValue>& limited) {
  const regSettings_float held = asTheImageCarries(record);
  std::string text;
  // The "limited" key appears only when some value was limited, so a reader must take its absence
  // as none. In text form the list is not printed here; runSet() puts it out as a note.
  if (options_.json && !limited.empty()) {
    nlohmann::ordered_json object = settingsJson(held);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const LimitedValue& l : limited)
      list.push_back({{"field", l.field->name},
                      {"typed", jsonNumber(l.typedValue)},
                      {"sent", jsonNumber(l.sent)}});
    object["limited"] = list;
    text = dumpJson(object) + "\n";
  } else {
    text = options_.json ? formatSettingsJson(held) : formatSettingsText(held);
  }
  std::fputs(text.c_str(), io_.out);
  // Flushed after each command, so a program reading a pipe has this result before the next
  // command starts.
  std::fflush(io_.out);
}

// On failure the message is already out and the output argument is untouched. On success the
// sampling period and the last settings are refreshed too, and measure, bode and the trace export
// draw on them later.
int Session::readSettings(const char* what, const char* why, regSettings_float& out) {
  Run run(Exchange::Read, what);
  run.waitedFor = why;
  exchange(run);
  if (run.ending == Ending::Failed) return run.exitCode;
  if (run.ending == Ending::Deadline) return timedOut(run);
  out = run.record;
  periodSeconds_ = boardSamplingPeriod(out);
  lastSettings_ = out;
  return kExitOk;
}

int Session::runLoad(const Command&) {
  regSettings_float record{};
  const int code = readSettings("load", "the board's settings", record);
  if (code == kExitOk) printSettings(record);
  return code;
}

// Hands back the set as sent, not the set asked for, and derives the sampling period from it,
// since that is what the board now runs with. On failure asSent and the remembered settings stay
// as they were.
int Session::writeSettings(const char* what, const regSettings_float& set,
                           regSettings_float& asSent) {
  Run run(Exchange::Write, what);
  run.toSend = set;
  run.waitedFor = "the board to acknowledge both packets";
  exchange(run);
  if (run.ending == Ending::Failed) return run.exitCode;
  if (run.ending == Ending::Deadline) return timedOut(run);
  periodSeconds_ = boardSamplingPeriod(run.record);
  lastSettings_ = run.record;
  asSent = run.record;
  return kExitOk;
}

// Changes only the fields that were typed: it reads the board's set, lays the typed fields over it
// and writes the whole. With replace given, or every field named, there is nothing to merge and
// the read is left out.
int Session::runSet(const Command& command) {
  // One bit for each field, in the order of kSettingsFields: with 5 fields, (1 << 5) - 1 = 31,
  // that is five set bits.
  constexpr SettingsFields kEveryField = (1u << kSettingsFieldCount) - 1;
  // The field's position in kSettingsFields comes from pointer subtraction, so the argument must
  // be an element of that array and not a copy. The fourth element has index 3 and tests bit value
  // 8.
  const auto named = [&](const SettingsField& f) {
    return (command.named & (1u << (&f - kSettingsFields))) != 0;
  };
  regSettings_float toSend = command.settings;
  std::string slotNote;
  if (!command.replace && (command.named & kEveryField) != kEveryField) {
    regSettings_float board{};
    const int code =
        readSettings("set", "the board's settings, read to change only the fields given", board);
    if (code != kExitOk) return code;
    toSend = mergeSettings(asTheImageCarries(board), command.settings, command.named);
    // A field not given takes the board's, which its image did not carry.
    const SettingsField* zero = zeroFromSharedSlot(board, toSend);
    // The note is only for a zero the user did not ask for; one that was typed needs no
    // explanation. It is kept back until the write has succeeded.
    if (zero != nullptr && !named(*zero))
      slotNote = sharedSlotText(*zero, board.iRegul, FieldNames::Names);
  }
  // Only what was typed is reported; the board's own values pass as they are.
  std::vector<LimitedValue> limited;
  for (const LimitedValue& l : limitedValues(toSend, nullptr))
    if (command.replace || named(*l.field)) limited.push_back(l);
  regSettings_float asSent{};
  const int code = writeSettings("set", toSend, asSent);
  if (code != kExitOk) return code;
  printSettings(asSent, limited);
  if (!limited.empty()) note(limitsText(limited, FieldNames::Names));
  if (!slotNote.empty()) note(slotNote);
  return code;
}

// Measures without exporting or keeping the run, for callers that need the samples themselves. A
// measurement short of samples still fills the output but returns kExitIncomplete, so the caller
// must go by the code.
int Session::measureSamples(const char* what, unsigned samples, bool interruptible,
                            std::vector<StepSample>& out) {
  Run run(Exchange::Measure, what);
  run.samples = samples;
  run.period = *periodSeconds_;  // the write before it set it
  run.waitedFor = "the first sample";
  run.interruptible = interruptible;
  exchange(run);
  endProgressLine();
  const unsigned received = run.store.numMeasPoints;
  if (run.ending == Ending::Failed) return run.exitCode;
  if (received == 0) return timedOut(run);
  out = stepSamplesOf(run.store.fltMeasData, received);
  // The count is compared with what the board sends, not with what was typed. A deadline alone is
  // no failure here: if every sample came and only the end marker is missing, the counts match and
  // the run is accepted.
  const unsigned requested = samplesTheBoardSends(samples);
  if (received != requested) {
    error(std::string(what) + ": incomplete measurement: " + std::to_string(received) + " of " +
          std::to_string(requested) + " samples; not counted");
    return kExitIncomplete;
  }
  return kExitOk;
}

// Ends an experiment by writing the set the guard names: the one in force, or the best one after
// applyBest(). Returns kExitOk when that write is acknowledged, or when the guard holds that no
// experiment's set can be on the board.
int Session::writeBack(const char* what, SetInForceGuard& guard) {
  if (portLost_) guard.portLost();
  // Stands when the guard names no set to write and yet the board may still hold an experiment's,
  // as after a lost port.
  int code = kExitLinkFailed;
  if (const std::optional<regSettings_float> target = guard.writeBack()) {
    // Not marked interruptible: the interrupt flag may still be set from the experiment, and it
    // would cut off the very write that restores the board.
    Run run(Exchange::Write, what);
    run.toSend = *target;
    run.waitedFor = "the board to acknowledge the set in force";
    // An interrupted measurement may still be running, and exchange() marks only those that met a
    // deadline. The write could then be dropped for a reset, so it has to ask for the repeat
    // itself.
    run.resendDropped = true;
    exchange(run);
    if (run.ending == Ending::Complete) {
      periodSeconds_ = boardSamplingPeriod(run.record);
      lastSettings_ = run.record;
      guard.writtenBack();
      return kExitOk;
    }
    code = run.ending == Ending::Deadline ? timedOut(run) : run.exitCode;
    // Tested again because the port can be lost during this very write.
    if (portLost_)
      guard.portLost();
    else
      guard.writeBackFailed();
  }
  if (!guard.mayHoldExperiment()) return kExitOk;
  error(std::string(what) + ": " + guard.text());
  return code;
}

// The board holds the relay set only between writeSettings() and writeBack(). Everything that can
// be refused beforehand is checked before that stretch, and the analysis comes after it, so a bad
// result cannot keep the old set from going back.
int Session::runRelay(const Command& command) {
  regSettings_float inForce{};
  int code = readSettings("relay", "the board's settings, the set in force", inForce);
  if (code != kExitOk) return code;
  inForce = asTheImageCarries(inForce);

  // The model comes before the experiment: a file that cannot serve stops
  // the run before the board's set is touched.
  RelayReport report;
  if (!command.modelFile.empty()) {
    Identification id;
    std::string why;
    bool fromFile = false;  // the file names the source either way
    if (!plantOfRun(command.modelFile, io_.library, files_, boardSamplingPeriod(inForce), id,
                    fromFile, why)) {
      error(why);
      return kExitBadInput;
    }
    if (id.error != IdentifyError::None) {
      error(command.modelFile + ": " + identifyErrorText(id.error));
      return kExitTuneFailed;
    }
    report.model = id.model;
    report.modelSource = command.modelFile;
  } else if (stepModel_) {
    // Left by a measure or tune command earlier in the same invocation. A model file, when given,
    // takes precedence.
    report.model = stepModel_;
    report.modelSource = "the step run";
  }
  const regSettings_float relay = relayTestSet(inForce, command.hysteresis);
  note("relay: ON-OFF, hysteresis " + shortestFloat(relay.iHyst) + " V, " +
       std::to_string(command.samples) + " samples");
  SetInForceGuard guard(inForce);
  portLost_ = false;
  // Told before the write, not after: a write that fails half-way may already have changed the
  // board, and the guard must then still ask for a restore.
  guard.sending(relay);
  code = writeSettings("relay", relay, report.relaySet);
  std::vector<StepSample> samples;
  if (code == kExitOk) code = measureSamples("relay", command.samples, true, samples);
  // Runs whether or not the experiment succeeded, so no return may be placed between the write
  // above and this line.
  report.restored = writeBack("relay", guard) == kExitOk;
  if (report.restored) note("relay: " + guard.text());
  // Looked at only once the set has been written back. An interrupt outranks the experiment's own
  // code, and no report is printed even if all samples had arrived.
  if (io_.interrupted && io_.interrupted->load()) {
    note("relay: interrupted");
    return kExitInterrupted;
  }
  if (code != kExitOk) return code;

  report.samples = static_cast<unsigned>(samples.size());
  // The period comes from the relay set as sent, because the samples were taken under it and not
  // under the set in force.
  report.analysis = analyseRelay(samples, boardSamplingPeriod(report.relaySet));
  if (report.analysis.error != RelayError::None) {
    error("relay: " + relayErrorText(report.analysis, samples.size()));
    // A set that could not be restored weighs more than a failed analysis, here and at the end of
    // the command.
    return report.restored ? kExitTuneFailed : kExitLinkFailed;
  }
  relayPoints_.push_back(report.analysis.point);
  report.suggestion = suggestFromPoint(report.analysis.point, inForce);
  if (report.model)
    report.check = checkModelAtPoint(*report.model, boardSamplingPeriod(report.relaySet),
                                     report.analysis.point);
  const std::string text =
      options_.json ? dumpJson(relayReportJson(report)) + "\n" : relayReportText(report);
  std::fputs(text.c_str(), io_.out);
  std::fflush(io_.out);
  return report.restored ? kExitOk : kExitLinkFailed;
}

// runTuner() chooses the experiments and reaches the board only through the measure callback.
// Whatever way it ends, one writeBack() follows, and the report is printed after it so that it can
// say which set the board holds.
int Session::runTune(const Command& command) {
  regSettings_float inForce{};
  int code = readSettings("tune", "the board's settings, the set in force", inForce);
  if (code != kExitOk) return code;
  inForce = asTheImageCarries(inForce);

  TuneOptions tuning;
  tuning.limits.maxOvershootPercent = command.maxOvershootPercent;
  tuning.limits.maxMs = command.maxMs;
  tuning.limits.objective = command.iaeObjective ? TuneObjective::Iae : TuneObjective::Itae;
  tuning.experiments = command.experiments;
  int failure = kExitOk;  // of the last exchange that failed
  SetInForceGuard guard(inForce);
  portLost_ = false;
  // The tuner learns only true or false, so the exit code of a failed exchange is kept aside in
  // failure. The guard is told of each set before it is sent.
  const MeasureFn measure = [&](const regSettings_float& set, unsigned samples,
                                std::vector<StepSample>& out) {
    guard.sending(set);
    regSettings_float sent{};
    int c = writeSettings("tune", set, sent);
    // Not interruptible: a started experiment runs to its end, and the tuner is given the
    // interrupt flag itself.
    if (c == kExitOk) c = measureSamples("tune", samples, false, out);
    if (c != kExitOk) failure = c;
    return c == kExitOk;
  };
  const ExperimentFn before = [&](unsigned number, unsigned budget, const Experiment& e) {
    note("tune: " + experimentPlanText(number, budget, e) + " (" + experimentKindName(e.kind) +
         ": K=" + shortestFloat(e.set.iK) + " Ti=" + shortestFloat(e.set.iTi) +
         " Td=" + shortestFloat(e.set.iTd) + ")");
  };
  const ExperimentFn after = [&](unsigned number, unsigned, const Experiment& e) {
    std::string line =
        "tune: experiment " + std::to_string(number) + ": " + metricsSummary(e.metrics);
    if (e.mismatchPercent)
      line += "; off the prediction by " + fixedText(*e.mismatchPercent, 2) + " % of the step";
    note(line);
  };
  const TuneResult result = runTuner(inForce, tuning, measure, io_.interrupted, before, after);
  if (result.error != TuneError::MeasureFailed &&
      result.identification.error == IdentifyError::None && !result.experiments.empty())
    stepModel_ = result.model;
  if (result.stop == TuneStop::Cancelled) note("tune: interrupted; what was found so far:");

  // The board keeps the best measured set only when asked to; after any
  // other ending the set in force goes back. A lost port takes nothing.
  const bool apply = command.apply && result.best && result.stop != TuneStop::Cancelled;
  TuneEnding ending;
  ending.applyAsked = command.apply;
  // Changes which set writeBack() sends; without this call the set in force goes back. best is an
  // index into the experiments.
  if (apply) guard.applyBest(result.experiments[*result.best].set);
  const int written = writeBack("tune", guard);
  // The guard's state is read only after writeBack(), which is what moves it.
  ending.applied = guard.state() == RestoreState::BestApplied;
  ending.restored = guard.state() == RestoreState::InForceBack;
  if (guard.mayHoldExperiment()) {
    failure = written;
    ending.boardMayHold = guard.lastSent();
  }
  const std::string report = options_.json ? dumpJson(tuneReportJson(result, ending)) + "\n"
                                           : tuneReportText(result, ending);
  std::fputs(report.c_str(), io_.out);
  std::fflush(io_.out);

  if (result.error != TuneError::None) error(std::string("tune: ") + tuneErrorText(result));
  // The order ranks the outcomes: a board that may hold an experiment's set comes first, then an
  // interrupt, then a failed measurement, then a failed tuning.
  if (ending.boardMayHold) return failure;
  if (result.stop == TuneStop::Cancelled) return kExitInterrupted;
  if (result.error == TuneError::MeasureFailed)
    return failure != kExitOk ? failure : kExitLinkFailed;
  if (result.error != TuneError::None) return kExitTuneFailed;
  return kExitOk;
}

int Session::runMeasure(const Command& command) {
  if (!command.tvz && !periodSeconds_) {
    regSettings_float board{};
    const int code = readSettings("measure", "the board's settings, read to learn Tvz", board);
    if (code != kExitOk) return code;
  }
  Run run(Exchange::Measure, "measure");
  run.samples = command.samples;
  run.exportFile = command.exportFile;
  run.plotFile = command.plotFile;
  // A typed period wins over the one from the board's settings. It sets both the deadline and the
  // time axis of the analysis.
  run.period = command.tvz ? *command.tvz : *periodSeconds_;
  run.waitedFor = "the first sample";
  if (command.repeat <= 1) {
    exchange(run);
    return finishMeasure(run);
  }
  // The runs before the last are measured alone; the last is exported.
  std::vector<StepMetrics> earlier;
  // With repeat = 3 this loop takes runs 1 and 2, and the exchange after it is run 3. If one of
  // the earlier runs fails, the command ends and nothing is exported.
  for (unsigned i = 1; i < command.repeat; ++i) {
    std::vector<StepSample> samples;
    const int code = measureSamples("measure", command.samples, true, samples);
    if (code != kExitOk) return code;
    earlier.push_back(analyseStep(samples, samplesTheBoardSends(command.samples), run.period));
    note("measure: run " + std::to_string(i) + " of " + std::to_string(command.repeat) + ": " +
         metricsSummary(earlier.back()));
  }
  // The deadlines are set inside exchange(), so the time spent on the earlier runs does not count
  // against this one.
  exchange(run);
  return finishMeasure(run, &earlier);
}

// Posts one request and handles messages until the Run has an ending. It reports failures but not
// deadlines; those are left to the caller, which knows whether the samples received are enough.
void Session::exchange(Run& run) {
  const auto timeout = std::chrono::milliseconds(options_.timeoutMs);
  run.started = Clock::now();
  // With a time-out of 2000 ms and 200 samples of 0.05 s, the first sample is due within 2 s and
  // the whole measurement within 2 + 10 = 12 s. For Read and Write both limits are the plain
  // time-out.
  run.progressBy = run.started + timeout;
  run.hardBy = run.progressBy;
  if (run.exchange == Exchange::Measure)
    run.hardBy += asDuration(samplesTheBoardSends(run.samples) * run.period);
  // After a measurement that never ended, this request resets the link; it
  // goes again once the board has acknowledged that reset.
  if (measurementLeftOpen_) run.resendDropped = true;
  // Meant for one request only: the reset that this request brings about settles the old
  // measurement.
  measurementLeftOpen_ = false;
  if (!postRequest(run)) {
    error("the communication thread is not running");
    run.ending = Ending::Failed;
    run.exitCode = kExitLinkFailed;
    return;
  }
  Message m;
  for (;;) {
    // An interruptible run looks at the flag ten times a second.
    const auto by = std::min(run.progressBy, run.hardBy);
    const auto wait =
        run.interruptible ? std::min(by, Clock::now() + std::chrono::milliseconds(100)) : by;
    if (!nextResult(m, wait)) {
      if (run.interruptible && io_.interrupted && io_.interrupted->load()) {
        run.ending = Ending::Failed;
        run.exitCode = kExitInterrupted;
        return;
      }
      // nextResult() can return before the real deadline, either at the end of a 100 ms slice or
      // in the last fraction of a millisecond, so the clock decides.
      if (Clock::now() >= by) break;
      continue;
    }
    // handle() must copy what it keeps, because the payload is released right after it.
    const Step step = handle(m, run);
    releasePayload(Direction::ToUi, m);
    switch (step) {
      case Step::Continue:
        break;
      case Step::Done:
        run.ending = Ending::Complete;
        return;
      case Step::Failed:
        run.ending = Ending::Failed;
        return;
    }
  }
  run.ending = Ending::Deadline;
  // Set even when every sample came and only the end marker is missing, because the protocol may
  // still be waiting for it.
  measurementLeftOpen_ = run.exchange == Exchange::Measure;
}

void Session::onSamples(Run& run) {
  const unsigned count = run.store.numMeasPoints;
  if (count <= run.samplesSeen) return;  // a buffer without a new sample is no progress
  run.samplesSeen = count;
  // The board has started. Short samples reach this side only with the next
  // full sample, the end marker or a quiet line, so a steady stretch looks
  // like silence: from here the measurement's own length bounds the wait.
  run.progressBy = run.hardBy;
  if (!io_.progress) return;
  std::fprintf(io_.err, "\r%s", progressLine(count, samplesTheBoardSends(run.samples)).c_str());
  std::fflush(io_.err);
  progressLineOpen_ = true;
}

// Decides what one message means for the current exchange. A result message only stores its data;
// the exchange is done when the protocol reports idle after a result. The payload stays the
// caller's to release.
Session::Step Session::handle(const Message& m, Run& run) {
  switch (m.id) {
    case MSG_MSGBOX:
      if (m.lParam) {
        run.exitCode = noticeExit(noticeCode(m.wParam), reinterpret_cast<const char*>(m.lParam));
        if (run.exitCode != kExitOk) return Step::Failed;
      }
      return Step::Continue;
    case MSG_FRAME_CORRUPTED:
      run.corrupted = true;
      return Step::Continue;
    case MSG_REG_GET:
    case MSG_REG_SET:
      // The answer must match the request: a record left from an earlier exchange would otherwise
      // pass for this one's result.
      if (m.lParam && ((m.id == MSG_REG_GET && run.exchange == Exchange::Read) ||
                       (m.id == MSG_REG_SET && run.exchange == Exchange::Write))) {
        run.record = *reinterpret_cast<const regSettings_float*>(m.lParam);
        run.gotResult = true;
      }
      return Step::Continue;
    case MSG_MEAS_HT:
      if (m.wParam && run.exchange == Exchange::Measure) {
        run.store.UiStoMeasData(reinterpret_cast<const MeasData*>(m.wParam));
        run.gotResult = true;
        onSamples(run);
      }
      return Step::Continue;
    case MSG_REQUEST_DROPPED: {
      const unsigned ours = run.exchange == Exchange::Read    ? MSG_REG_GET
                            : run.exchange == Exchange::Write ? MSG_REG_SET
                                                              : MSG_MEAS_HT;
      // Without resendDropped a dropped request is not repeated, and the exchange runs on to its
      // deadline.
      if (run.resendDropped && m.wParam == ours) run.dropped = true;
      return Step::Continue;
    }
    case MSG_PROTO_IDLE:
      if (run.dropped && !run.gotResult) {
        // The reset that replaced our request is acknowledged: send it again.
        run.dropped = false;
        // Allows one repeat only. A second drop ends at the deadline instead of sending the
        // request round and round, and the deadlines are not moved for the repeat.
        run.resendDropped = false;
        if (!postRequest(run)) {
          run.exitCode = kExitLinkFailed;
          return Step::Failed;
        }
        return Step::Continue;
      }
      // The settings as sent come back before the write starts; a write the
      // protocol abandoned ends in an acknowledged reset, not in its own end.
      if (run.gotResult && run.exchange == Exchange::Write && m.wParam != CMD_SET_SETTINGS) {
        error("set: the board did not acknowledge both packets; the write was abandoned");
        run.exitCode = kExitLinkFailed;
        return Step::Failed;
      }
      // For a measurement this holds after the first buffer, so Done does not mean that all
      // samples came; finishMeasure() and measureSamples() check that themselves.
      if (run.gotResult) return Step::Done;
      // A reset acknowledged before our result: either a stray frame reset
      // the protocol before the request arrived (the result still comes), or
      // the request met a busy protocol and was dropped (the deadline says so).
      run.idleWithoutResult = true;
      return Step::Continue;
    default:
      return Step::Continue;
  }
}

// Takes whatever arrived, even after a failure, through analysis, library, export and report. The
// library comes before the export, so a file that cannot be written does not lose the run. When
// earlier is given, this run's figures are appended to it before the spread is computed.
int Session::finishMeasure(Run& run, std::vector<StepMetrics>* earlier) {
  endProgressLine();
  const unsigned requested = samplesTheBoardSends(run.samples);
  const unsigned received = run.store.numMeasPoints;
  // The count in the message can be far from the one typed: the low 8 bits of 300, for example,
  // are 44.
  if (run.samples > static_cast<unsigned>(MEAS_BUFF_LEN))
    error("the board was asked for " + std::to_string(requested) + " samples, the low 8 bits of " +
          std::to_string(run.samples));
  if (received == 0) {
    if (run.ending == Ending::Failed) return run.exitCode;
    return timedOut(run);  // nothing to keep: an earlier export stays as it was
  }
  const StepMetrics metrics =
      analyseStep(stepSamplesOf(run.store.fltMeasData, received), requested, run.period);
  // Judged by the sample numbers that are missing, which the message below can then name.
  const bool complete = metrics.missingIds.empty();
  int code = kExitOk;
  // The notice has already been printed. The samples received before the failure are still
  // exported, and the failure's code is returned at the end.
  if (run.ending == Ending::Failed) {
    code = run.exitCode;
  } else if (!complete) {
    std::string text = "measure: incomplete measurement: " + std::to_string(received) + " of " +
                       std::to_string(requested) + " samples; missing " +
                       idRanges(metrics.missingIds);
    if (run.ending == Ending::Deadline) {
      text += "; the end marker did not come within the time-out + " + std::to_string(requested) +
              " x " + seconds(run.period);
    }
    error(text);
    code = kExitIncomplete;
  } else if (run.ending == Ending::Deadline) {
    error("measure: every sample arrived; the end marker did not come within the time-out + " +
          std::to_string(requested) + " x " + seconds(run.period) + ", taken as complete");
  }
  std::vector<StepSample> samples = stepSamplesOf(run.store.fltMeasData, received);
  std::optional<RunModel> model;
  // A model is fitted only to a run without gaps. Otherwise stepModel_ keeps the model of an
  // earlier run, if there was one.
  if (complete) {
    const Identification id = identifyPlant(samples, run.period);
    if (id.error == IdentifyError::None) {
      stepModel_ = id.model;
      model = RunModel{id.model, id.fitErrorPercent};
    }
  }
  // Takes a copy of the samples, which the export and the plot below still need.
  keepRun(run, samples, requested, model);
  if (!exportSamples(run, samples)) {
    error(run.exportFile + ": " + withoutLineEnd(TXT_EXPORT_FAILED));
    return kExitExportFailed;
  }
  note("measure: " + metricsSummary(metrics));
  std::vector<FigureSpread> spread;
  if (earlier) {
    earlier->push_back(metrics);
    spread = repeatSpread(*earlier);
  }
  if (options_.json) {
    nlohmann::ordered_json result = {{"samples", received},
                                     {"requested", requested},
                                     {"missing", metrics.missingIds},
                                     {"export", run.exportFile},
                                     {"metrics", metricsJson(metrics)}};
    if (earlier) result["repeat"] = repeatJson(*earlier, spread);
    std::fprintf(io_.out, "%s\n", dumpJson(result).c_str());
  } else if (complete) {
    std::fprintf(io_.out, "%u samples written to %s\n", received, run.exportFile.c_str());
  } else {
    std::fprintf(io_.out, "%u of %u samples written to %s\n", received, requested,
                 run.exportFile.c_str());
  }
  if (earlier && !options_.json) std::fputs(repeatText(spread, earlier->size()).c_str(), io_.out);
  std::fflush(io_.out);
  // The measurement's own result is already printed, and a failed plot changes the exit code only
  // if nothing failed before it.
  if (!run.plotFile.empty()) {
    RunFile plotted;
    plotted.settings = lastSettings_;
    plotted.period = run.period;
    plotted.requested = requested;
    // The last use of the samples, so they can be moved.
    plotted.samples = std::move(samples);
    plotted.model = model;
    const int plottedCode = plotMeasurement(run.plotFile, run.exportFile, std::move(plotted),
                                            files_, FileIo{io_.out, io_.err, options_.json});
    if (code == kExitOk) code = plottedCode;
  }
  return code;
}

// The file name chooses the format. Only the CSV form is given the last known settings and the
// period; the other is written by the store from its own data.
bool Session::exportSamples(Run& run, const std::vector<StepSample>& samples) {
  if (!isCsvName(run.exportFile.c_str()))
    return run.store.doExportDataFile(run.exportFile.c_str(), files_);
  const std::string text = traceCsvText(samples, lastSettings_, run.period);
  return writeFileAtomically(run.exportFile.c_str(), text.data(), text.size(), files_);
}

// A failure to save is reported but does not reach the exit code, since the measurement itself is
// good and its export still follows.
void Session::keepRun(const Run& run, std::vector<StepSample> samples, unsigned requested,
                      const std::optional<RunModel>& model) {
  if (io_.library == nullptr || options_.noSave) return;
  RunFile file;
  file.host = std::string("kestrion-cli ") + KESTRION_VERSION;
  file.port = portName_;
  file.takenAtMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // Derived from the stored time stamp and not from a second look at the clock, so the two cannot
  // disagree.
  file.localTime = localTime(file.takenAtMs);
  file.settings = lastSettings_;
  file.period = run.period;
  file.requested = requested;
  file.samples = std::move(samples);
  file.model = model;
  completeRun(file);
  // The system's error number travels in the result, so the calls made while the message is put
  // together cannot overwrite it.
  const RunSaved saved = io_.library->save(file);
  if (!saved.ok) {
    error("measure: the run could not be kept in " + io_.library->pathOf("") + ": " +
          std::strerror(saved.systemError));
    return;
  }
  if (saved.removed > 0)
    note("measure: the run library keeps the newest " + std::to_string(kRunLibraryCapacity) +
         " runs; removed the oldest " + std::to_string(saved.removed));
}

// Builds the message for an exchange that gave nothing usable, adds what is known of the cause,
// and returns kExitTimeout.
int Session::timedOut(const Run& run) {
  // An answer that failed its checksum is one, though nothing came through.
  const char* what =
      run.corrupted ? "the board's answer was corrupted (checksum)" : "no answer from the board";
  // Quoting the plain time-out is right for a measurement too: this is reached only without
  // samples, and the longer limit applies only after the first one.
  std::string text = std::string(run.what) + ": " + what + " on " + portName_ + " within " +
                     seconds(options_.timeoutMs / 1000.0);
  text += std::string(" (waited for ") + run.waitedFor + ")";
  if (run.exchange == Exchange::Write && run.gotResult)
    text += "; the settings were not acknowledged";
  if (run.idleWithoutResult && !run.gotResult)
    text += "; the protocol was reset meanwhile, which drops a command: try again";
  error(text);
  return kExitTimeout;
}

// Looks in the queue before it looks at the clock, so a message that is already there is delivered
// even after the deadline. A wake-up without a message just goes round again.
bool Session::nextResult(Message& m, Clock::time_point deadline) {
  for (;;) {
    if (results_.take(m)) return true;
    // The cast cuts off the fraction: with 5.7 ms left it gives 5, and the wait below adds 1 so as
    // not to wake too early. With less than 1 ms left it gives 0, and the function returns
    // slightly ahead of the deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    // The cap of 1 << 30 ms, about 12 days, keeps the value within an int; a longer wait simply
    // takes another turn of the loop.
    results_.wait(-1, static_cast<int>(std::min<long long>(left + 1, 1 << 30)));
  }
}

}  // namespace kestrion::cli
