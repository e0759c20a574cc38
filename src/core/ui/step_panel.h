// The "Step response" panel's logic: the status line, the latest run's
// numbers, the run history and the cursor read-out, written into the panel's
// controls as text changes (never by repainting the window), and the front
// end's hooks that the panel's buttons need.
//
// Contract:
// - The window logic tells the panel what it sends and receives; the panel
//   keeps no clock and learns the time from tick() and its host.
// - Texts are UTF-8; a control's text is set only when it changes.
// - Threading: UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/run_history.h"
#include "model/run_library.h"
#include "model/settings.h"
#include "model/step_analysis.h"
#include "plot/report_page.h"
#include "ui/file_chooser.h"
#include "ui/status_line.h"

namespace kestrion {

class ExportFiles;
class FormView;
class Graph;
struct RunInputProblem;
class MeasurementStore;
struct MeasData;

// What the panel needs from the front end beyond the form's controls.
class PanelHost {
 public:
  // `name` as the system resolves it from the working folder; `name` itself
  // when it cannot.
  virtual std::string absolutePath(const char* name) = 0;
  // The wall clock in milliseconds since 1970 UTC, and a time of it as the
  // user reads a clock (local time of day).
  virtual int64_t wallClockMs() = 0;
  virtual std::string clockText(int64_t wallClockMs) = 0;
  // The same time as a run file keeps it: "2026-12-21T22:05:13+01:00".
  virtual std::string localTimeText(int64_t wallClockMs) = 0;
  // The runs changed (added, removed, shown or hidden, cleared): a runs
  // window that is open shows them again.
  virtual void runsChanged() = 0;
  // Opens the runs window, or raises it when it is open.
  virtual void showRuns() = 0;
  // Opens the Loop window, or raises it when it is open.
  virtual void showLoop() = 0;
  // The plot needs a repaint (an overlay, the scale or the cursor changed).
  virtual void plotChanged() = 0;
  // The dialogs that ask the user for file names.
  virtual FileChooser& fileChooser() = 0;
  // The image types savePlot writes here, the usual one first.
  virtual std::vector<FileType> plotTypes() = 0;
  // Writes the plot area to `path` (ending in one of plotTypes) as the front
  // end's Save plot does; the name actually written in `written`, and false
  // when nothing was written.
  virtual bool savePlot(const char* path, std::string* written) = 0;
  // The panel's timer is wanted (a port is open or an answer due) or not:
  // a front end stops its timer while it is not, and on starting it ticks
  // at once, so that the events after it are dated by the clock of now.
  virtual void ticksWanted(bool wanted) { static_cast<void>(wanted); }

 protected:
  ~PanelHost() = default;
};

// The panel's switches as a session keeps them: Overlay runs and Scale (its
// check boxes) and whether runs are kept in the library, under these keys.
struct PanelSwitches {
  bool overlay = false;
  bool scale = false;
  bool keepRuns = true;
};
constexpr const char* kSessionKeyOverlay = "panel/overlay";
constexpr const char* kSessionKeyScale = "panel/scale";
constexpr const char* kSessionKeyKeepRuns = "panel/keepRuns";

// The plant of the latest step run, as the Loop window takes it: ON-OFF
// runs (a relay test among them) are limit cycles, not steps, and are passed
// over. The pointers hold until the runs change.
struct LatestPlant {
  const Run* run = nullptr;         // null: no run yet
  const RunModel* model = nullptr;  // null: no model, and `why`
  std::string why;                  // "measure a step first (Get H(t))", ...
};

class StepPanel {
 public:
  StepPanel(FormView& form, Graph& graph) : form_(form), graph_(graph) {}

  void setHost(PanelHost* host) { host_ = host; }
  PanelHost* host() const { return host_; }
  // Every run from here on is kept in `library` (null: none), as taken by
  // `program` ("kestrion 0.1.0").
  void keepRunsIn(RunLibrary* library, std::string program) {
    library_ = library;
    program_ = std::move(program);
  }
  // A report's title line: the host's local time now and the program.
  ReportHeader reportHeader() const;
  // The port the runs are taken on, as typed.
  void portChosen(const char* name) { port_ = name; }

  // The switches as a session left them: the check boxes and the layers
  // follow.
  void setSwitches(const PanelSwitches& switches);
  PanelSwitches switches() const { return {overlay_, scale_, keepRuns_}; }
  // Whether new runs go to the library (when there is one).
  void setKeepingRuns(bool on) { keepRuns_ = on; }
  bool keepingRuns() const { return keepRuns_; }

  // At start: the newest runs of the library (as many as the history
  // holds) into the history, oldest first, reading those files alone; a
  // file that cannot be read is skipped. Returns how many were read.
  std::size_t reopenLibrary();
  // Open run: a run file, a CSV trace or an export file into the history
  // and the overlay; `tvzText` (the Runs window's Tvz box, seconds a sample,
  // a comma taken for the point; empty: times in samples) for a file that
  // carries none; `files` tells whether `path` is a plain file. The status
  // line says what was opened or why not; false when nothing was.
  bool openRun(const std::string& path, const std::string& tvzText, ExportFiles& files);
  // Open run… as the Runs window's button: the host's Open dialog, then
  // openRun; false when cancelled or nothing was opened.
  bool openRunAsked(const std::string& tvzText, ExportFiles& files);
  // Put in form: the run's set into the form's boxes, unsent. False (and
  // the status line says why) when the run has none or is gone.
  bool putInForm(unsigned runNumber);
  // Export table…: the host's Save dialog (runs.csv proposed), then `csv`
  // written through `files` as the export is; the status line says where,
  // or why not. A cancel does nothing.
  void exportTable(const std::string& csv, ExportFiles& files);

  // The front end's timer, a few times a second.
  void tick(uint64_t nowMs);

  // The settings as sent (or as about to be sent) and as read back.
  void settingsKnown(const regSettings_float& settings);
  // The requested count of a measurement that left for the board.
  void measurementSent(unsigned requested);
  // A sample buffer of 256 entries arrived; `store` holds it in volts.
  void samplesArrived(const MeasData* buffer, const MeasurementStore& store);
  // After any event: a measurement the status line saw end becomes a run
  // (when it holds samples); true when one had ended.
  bool takeEndedMeasurement(const MeasurementStore& store);

  // A click on one of the panel's controls; false for any other id.
  bool onClick(unsigned controlId);
  // The mouse over the client area at (x, y), and gone from it: the cursor
  // line and its read-out while it is over a sample of the plot.
  void hover(int x, int y, const MeasurementStore& store);
  void leave();
  // The runs window showed, hid or removed runs.
  void runsEdited() { updateLayers(); }
  // Save plot: asks the host for a name, proposing Ht.png in the export
  // file's folder (`exportName` as typed in its box), and writes the plot
  // there; the status line says what happened, and a cancel changes nothing.
  // What was wrong with the chosen name, if anything.
  SaveNameError savePlot(const char* exportName);

  // Suggest: identifies the plant from the latest step run (an ON-OFF run
  // is passed over), tells the model and the predicted metrics in the
  // status line, and returns the suggested set as Set regulator would send
  // it (for the form, unsent), on the run's set or, when that is not known,
  // the set in force; nothing when the run cannot be identified or no set
  // is known (the status line says why).
  std::optional<regSettings_float> suggest();
  // The predicted response of the last suggestion; empty before one.
  const std::vector<StepSample>& prediction() const { return prediction_; }
  // The model the latest step run keeps; a run without one (a file kept
  // without it, a period unknown) is identified once, for a model or the
  // reason.
  LatestPlant latestPlant();

  // An experiment's result in the two lines of numbers, until the next
  // measurement's samples arrive.
  void showResult(std::string first, std::string second) {
    result_ = {std::move(first), std::move(second)};
  }

  // The full path of an export target, for the status line.
  std::string pathOf(const char* name);

  // Writes what changed into the panel's controls.
  void refresh();

  // The settings last set or loaded, as the board holds them, if any.
  const std::optional<regSettings_float>& boardSettings() const { return settings_; }
  // The sampling period of the settings last set or loaded, if any.
  std::optional<double> period() const;
  const std::optional<regSettings_float>& settings() const { return settings_; }
  const StepMetrics& latest() const { return latest_; }
  RunHistory& runs() { return runs_; }
  bool overlayOn() const { return overlay_; }
  bool scaleOn() const { return scale_; }

  StatusLine status;

 private:
  void setLine(int id, std::string& shown, const std::string& text);
  // Puts the check boxes', the runs' and the suggestion's state into the
  // plot's layers and has the plot repainted.
  void updateLayers();
  void keep(const Run& run);
  // The newest run that is not ON-OFF, or null.
  const Run* latestStepRun() const;

  FormView& form_;
  Graph& graph_;
  PanelHost* host_ = nullptr;
  unsigned currentRun_ = 0;  // the run the plot's own traces show, 0 for none
  std::string cursorText_;   // the read-out while the mouse is over a sample
  std::optional<regSettings_float> settings_;
  unsigned requested_ = 0;
  StepMetrics latest_;
  bool haveMetrics_ = false;
  RunHistory runs_;
  bool overlay_ = false;
  bool scale_ = false;
  bool keepRuns_ = true;
  std::string metricsShown_, detailShown_;
  std::optional<std::pair<std::string, std::string>> result_;
  std::vector<StepSample> prediction_;
  unsigned identifiedRun_ = 0;  // the run identified_ and why_ are of; 0 for none
  std::optional<RunModel> identified_;
  std::string why_;
  RunLibrary* library_ = nullptr;
  std::string program_, port_;
};

}  // namespace kestrion
