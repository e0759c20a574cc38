// The panel's runs beyond the session: the library's newest at start, Open
// run, Put in form and Export table.
#include <algorithm>
#include <cmath>
#include <utility>

#include "model/atomic_file.h"
#include "model/run_input.h"
#include "model/settings_form.h"
#include "model/textnum.h"
#include "ui/file_chooser.h"
#include "ui/step_panel.h"

namespace kestrion {

namespace {

// Built at the first call and kept, so the returned reference stays valid.
const FileRequest& openRunRequest() {
  static const FileRequest request{
      "Open run", "", "", {{"Run file", ".json"}, {"CSV trace", ".csv"}, {"Export file", ".txt"}}};
  return request;
}

const FileRequest& exportTableRequest() {
  static const FileRequest request{"Export table", "", "runs.csv", {{"CSV", ".csv"}}};
  return request;
}

}  // namespace

// Reads files into a local list first and touches the history only afterwards, because the files
// come newest first and the history wants them oldest first.
std::size_t StepPanel::reopenLibrary() {
  if (library_ == nullptr) return 0;
  // The names alone are listed; only the newest files are read, and one
  // that cannot be read leaves its place to the next older.
  const std::vector<std::string> names = library_->newest(kRunLibraryCapacity);
  std::vector<std::pair<std::string, RunFile>> read;
  for (const std::string& name : names) {
    // Counts the files read, not the names tried, so a failed load uses up no place.
    if (read.size() == kRunHistoryCapacity) break;
    RunFile run;
    if (library_->load(name, run) == RunFileError::Ok) read.emplace_back(name, std::move(run));
  }
  // Walks backwards: files read as C, B, A (C the newest) are added as A, B, C.
  for (auto it = read.rbegin(); it != read.rend(); ++it) runs_.addRead(it->second, it->first);
  if (!read.empty()) {
    if (host_ != nullptr) host_->runsChanged();
    updateLayers();
  }
  return read.size();
}

// The Tvz text is checked before the file is touched, so an unusable entry stops the opening
// whatever the file holds. A blank one leaves the period empty and goes on.
bool StepPanel::openRun(const std::string& path, const std::string& tvzText, ExportFiles& files) {
  std::optional<double> period;
  if (tvzText.find_first_not_of(" \t") != std::string::npos) {
    std::string text = tvzText;
    std::replace(text.begin(), text.end(), ',', '.');
    const std::size_t first = text.find_first_not_of(" \t");
    // Both searches find something, since the test above saw a character that is not blank. For "
    // 0,05 " first is 1 and the last is 4, so four characters remain: "0.05".
    text = text.substr(first, text.find_last_not_of(" \t") + 1 - first);
    float tvz = 0;
    // Written as !(tvz > 0) so that NaN is refused along with zero and negative values; isfinite
    // then refuses infinity.
    if (!readWholeFloat(text.c_str(), &tvz) || !(tvz > 0) || !std::isfinite(tvz)) {
      status.show("Open run: Tvz \"" + tvzText + "\" is no time in seconds");
      return false;
    }
    period = tvz;
  }
  RunInput input;
  RunInputProblem problem;
  if (!readRunInput(path, nullptr, files, period, input, problem)) {
    status.show("Open run: " + runInputErrorText(path, problem));
    return false;
  }
  // The run is not moved from, as its period is still read for the status text below.
  const unsigned number = runs_.addRead(input.run, path);
  status.show("Opened run " + std::to_string(number) + " from " + path +
              (input.run.period ? std::string() : ": no Tvz in the file, times in samples"));
  if (host_ != nullptr) host_->runsChanged();
  // Refreshes the layers after the run is in the history; the run is drawn only while Overlay runs
  // is on.
  updateLayers();
  return true;
}

bool StepPanel::putInForm(unsigned runNumber) {
  const Run* run = runs_.find(runNumber);
  if (run == nullptr) return false;
  if (!run->settings) {
    status.show("Run " + std::to_string(runNumber) + " has no known set to put in the form");
    return false;
  }
  // Only the boxes change: settings_ still holds the set last set or loaded.
  UiSetEDITboxes(form_, &*run->settings);
  status.show("Run " + std::to_string(runNumber) + "'s set is in the form, unsent");
  return true;
}

bool StepPanel::openRunAsked(const std::string& tvzText, ExportFiles& files) {
  if (host_ == nullptr) return false;
  const std::optional<std::string> chosen = host_->fileChooser().chooseOpenName(openRunRequest());
  // A cancel stops at the first operand, so openRun is not called and the status line keeps its
  // text.
  return chosen && openRun(*chosen, tvzText, files);
}

void StepPanel::exportTable(const std::string& csv, ExportFiles& files) {
  if (host_ == nullptr) return;
  FileChooser& chooser = host_->fileChooser();
  const FileRequest& request = exportTableRequest();
  const std::optional<std::string> chosen = chooser.chooseSaveName(request);
  if (!chosen) return;
  const SaveName name = checkSaveName(*chosen, request, chooser.separators());
  if (name.error != SaveNameError::None) {
    status.show(saveNameErrorText(name, request));
    return;
  }
  // The full path serves the messages alone; the file is written under the checked name.
  const std::string path = pathOf(name.name.c_str());
  if (writeFileAtomically(name.name.c_str(), csv.data(), csv.size(), files))
    status.show("Exported the runs table to " + path);
  else
    status.show("Export table to " + path + " failed: the file could not be written");
}

}  // namespace kestrion
