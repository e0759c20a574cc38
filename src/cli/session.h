// One run of kestrion-cli against a communication thread: open the port,
// then each command in turn, each made of one or two exchanges with the
// board (a read, a write, a measurement), each finished by the protocol's
// idle notice.
//
// Contract:
// - The thread behind `toComm` posts its results to `results`; the session
//   takes them on the calling thread only and releases every payload.
// - An exchange ends when the protocol turns idle after its result (the read
//   settings, the settings as sent once both packets are acknowledged, the
//   last sample buffer once the reset after the end marker is acknowledged).
// - Deadlines: a read or a write fails when the time-out passes after its
//   request; stray frames, resets and notices never extend it. A
//   measurement fails when no sample comes within the time-out, and ends at
//   the hard bound of time-out + samples x sampling period from its start
//   (short samples reach this side with the next full sample, the end
//   marker, or once the line has been quiet for 0.3 s, so a steady stretch
//   of output sampled faster than that cannot be told from silence).
// - The sampling period is the Tvz of the settings set or loaded earlier in
//   the run; without one, a measurement first reads the board's settings.
// - set without --replace reads the board's settings first and changes only
//   the fields named (no read when every field is named).
// - A measurement exports the samples that arrived whenever there are any,
//   also when it ends incomplete or the port is lost (as CSV when the name
//   ends in .csv), and keeps it in the run library unless --no-save.
// - Output: settings and summaries to `out`; notices, errors and the progress
//   bar to `err`, every message on a line of its own.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "link/messages.h"
#include "link/notices.h"
#include "model/lag_model.h"
#include "model/measurement_store.h"
#include "model/relay_analysis.h"
#include "model/run_library.h"
#include "model/set_in_force.h"
#include "model/settings_check.h"
#include "model/step_analysis.h"

namespace kestrion::cli {

class Session {
 public:
  struct Io {
    std::FILE* out;
    std::FILE* err;
    bool progress;  // draw the measurement's progress bar on `err`
    // Set (by a signal handler) to end tune after the exchange in progress
    // and relay at once; may be null.
    const std::atomic<bool>* interrupted = nullptr;
    // Where measurements are kept; null: nowhere.
    RunLibrary* library = nullptr;
  };

  Session(MessageChannel& toComm, CommQueue& results, ExportFiles& files, const Options& options,
          Io io);

  // Opens the port `openName` (as the driver takes it) and runs every
  // command; returns the exit code of the first failure, or kExitOk.
  // Messages call the port `shownName`; after a failed open, `whyOpenFailed`
  // is asked for the reason (empty: none known).
  int run(const std::string& openName, const std::string& shownName,
          const std::function<std::string()>& whyOpenFailed);

 private:
  using Clock = std::chrono::steady_clock;
  enum class Step { Continue, Done, Failed };
  enum class Exchange { Read, Write, Measure };
  enum class Ending { Complete, Deadline, Failed };
  struct Run;

  // Waits for the open port (0), a failed open or a lost port (its exit
  // code), or the time-out.
  int awaitOpen();
  bool postRequest(const Run& run);
  int runCommand(const Command& command);
  int runLoad(const Command& command);
  int runSet(const Command& command);
  int runMeasure(const Command& command);
  int runTune(const Command& command);
  int runRelay(const Command& command);
  // Writes back what `guard` needs after an experiment (set_in_force.h);
  // kExitOk unless the board may still hold the experiment's set (said on
  // err), then the failed exchange's exit code.
  int writeBack(const char* what, SetInForceGuard& guard);
  int writeSettings(const char* what, const regSettings_float& set, regSettings_float& asSent);
  // One measurement of an experiment's, without an export; `interruptible`
  // ends it when io_.interrupted is set (kExitInterrupted).
  int measureSamples(const char* what, unsigned samples, bool interruptible,
                     std::vector<StepSample>& out);
  // Runs one exchange to its end, its deadline or a failure.
  void exchange(Run& run);
  int readSettings(const char* what, const char* why, regSettings_float& out);
  Step handle(const Message& m, Run& run);
  // Prints the notice; the exit code it ends the run with, or kExitOk when
  // the run goes on.
  int noticeExit(Notice code, const char* text);
  void onSamples(Run& run);
  // `earlier`: the metrics of the runs before this one of measure --repeat,
  // null for a single run.
  int finishMeasure(Run& run, std::vector<StepMetrics>* earlier = nullptr);
  int timedOut(const Run& run);
  bool exportSamples(Run& run, const std::vector<StepSample>& samples);
  // Into the run library, with the model identified from it when there is one.
  void keepRun(const Run& run, std::vector<StepSample> samples, unsigned requested,
               const std::optional<RunModel>& model);
  // The record as the board holds it; with --json, `limited` (when any) as
  // a "limited" list beside the fields.
  void printSettings(const regSettings_float& record,
                     const std::vector<LimitedValue>& limited = {});
  // The next result, or false once `deadline` has passed without one.
  bool nextResult(Message& m, Clock::time_point deadline);
  void error(const std::string& text);  // "kestrion-cli: text" on err, on a line of its own
  void note(const std::string& text);   // `text` on err, on a line of its own
  void endProgressLine();

  MessageChannel& toComm_;
  CommQueue& results_;
  ExportFiles& files_;
  const Options& options_;
  Io io_;
  std::string portName_;  // as shown
  std::function<std::string()> whyOpenFailed_;
  bool progressLineOpen_ = false;                  // the bar is on err without its line end
  std::optional<double> periodSeconds_;            // of the settings set or loaded in this run
  std::optional<regSettings_float> lastSettings_;  // likewise, for a report's title
  // A measurement ended at its deadline, without its end marker: the
  // protocol still measures, and the next request gives way to a reset.
  bool measurementLeftOpen_ = false;
  std::optional<LagModel> stepModel_;        // identified from a measure or tune of this run
  std::vector<FrequencyPoint> relayPoints_;  // of the relay runs so far, for bode
  bool portLost_ = false;                    // a notice said the port is gone
};

}  // namespace kestrion::cli
