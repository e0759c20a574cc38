// The status line's texts and the waiting clock behind them.
#include "ui/status_line.h"

#include <cerrno>
#include <cstdio>

namespace kestrion {

namespace {

// The board answers a command within milliseconds; a second of silence is
// worth saying, five are a fault to act on.
constexpr uint64_t kWaitShownMs = 1000;
// Counted on top of graceMs(): with a sampling period of 2 s a measurement is given up after 2000
// + 5000 = 7000 ms of silence, while Set and Load regulator are given up after 5000 ms.
constexpr uint64_t kNoAnswerMs = 5000;
// Ids named one by one in the measurement line; beyond, only the first,
// said as a sample so that "the first 10" is not read as samples 0 to 9.
constexpr std::size_t kMissingNamed = 3;

// The switch has no default, so a compiler that warns about unhandled enumerators points out a new
// OpenError. None and Other share the general text at the end.
const char* reasonText(OpenError why) {
  switch (why) {
    case OpenError::NoSuchDevice:
      return "no such device";
    case OpenError::PermissionDenied:
      return "permission denied: add yourself to the group dialout";
    case OpenError::HeldByOther:
      return "held by another program";
    case OpenError::NotSerial:
      return "not a serial device";
    case OpenError::StaleBoard:
      return "no emulated board behind it (stale name removed)";
    case OpenError::FolderNotPrivate:
      return "the folder of the port names is not private (it must be yours, mode 0700)";
    case OpenError::None:
    case OpenError::Other:
      break;
  }
  return "could not be opened";
}

const char* commandName(BoardCommand command) {
  switch (command) {
    case BoardCommand::SetRegulator:
      return "Set regulator";
    case BoardCommand::LoadRegulator:
      return "Load regulator";
    case BoardCommand::Measure:
      return "Get H(t)";
  }
  return "";
}

// Starts with a space and is empty when nothing is missing, so the caller can append it as it is.
// Ids 5, 7 and 9 give " (samples 5, 7 and 9 missing)"; with 12 added the line turns into " (4
// missing, the first is sample 5)", which relies on ascending ids.
std::string missingText(const std::vector<unsigned>& missing) {
  if (missing.empty()) return {};
  if (missing.size() == 1) return " (sample " + std::to_string(missing[0]) + " missing)";
  if (missing.size() > kMissingNamed)
    return " (" + std::to_string(missing.size()) + " missing, the first is sample " +
           std::to_string(missing[0]) + ")";
  std::string text = " (samples ";
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) text += i + 1 == missing.size() ? " and " : ", ";
    text += std::to_string(missing[i]);
  }
  return text + " missing)";
}

// Why a file could not be written, in the user's terms.
const char* fileErrorText(int systemError) {
  // An errno of 0, meaning no known cause, ends in the default text like any errno not listed
  // here.
  switch (systemError) {
    case ENOENT:
    case ENOTDIR:
      return "no such folder";
    case EACCES:
    case EPERM:
      return "permission denied";
    case ENOSPC:
      return "the disk is full";
    case EROFS:
      return "the file system is read-only";
    case ENAMETOOLONG:
      return "the name is too long";
    case EISDIR:
      return "that is a folder";
    case EFBIG:
      return "the file would be too large";
    default:
      return "the file could not be written";
  }
}

}  // namespace

// The time is stored even when nothing is awaited, because later events copy it into lastSignMs_.
// The subtraction is unsigned: a clock that ran backwards would give a huge silence and end the
// wait at once.
void StatusLine::tick(uint64_t nowMs) {
  nowMs_ = nowMs;
  if (!waiting_) return;
  const uint64_t silent = nowMs_ - lastSignMs_;
  const uint64_t grace = graceMs();
  // The longer limit is tested first since it satisfies the shorter test too. silentFor() clears
  // waiting_, so the verdict is given once and later ticks return early.
  if (silent >= grace + kNoAnswerMs)
    silentFor(grace + kNoAnswerMs);
  else if (silent >= grace + kWaitShownMs)
    set("Waiting for the board: " + std::to_string(silent / 1000) + " s");
}

void StatusLine::silentFor(uint64_t limitMs) {
  waiting_ = false;
  const std::string seconds = std::to_string(limitMs / 1000);
  // A measurement without a single sample falls through to the messages below and never counts as
  // ended, so no run is made of it.
  if (command_ == BoardCommand::Measure && received_ > 0) {
    // The stream stopped: what arrived is the measurement.
    finishMeasurement();
    set(text_ + "; nothing more for " + seconds + " s");
    return;
  }
  if (corrupted_) {
    set("The board's answer was corrupted (checksum): check the cable and the port; the next "
        "command resets the link.");
    return;
  }
  set("No answer from the board for " + seconds +
      " s: check the cable and the port; the next command resets the link.");
}

uint64_t StatusLine::graceMs() const {
  // Set and Load regulator get no grace, nor does a measurement whose period is unknown. Otherwise
  // the period is rounded to the nearest millisecond: 0.0126 s becomes 12.6 + 0.5, cut to 13.
  if (command_ != BoardCommand::Measure || periodS_ <= 0) return 0;
  // A sample is due every period; only silence beyond it counts.
  return static_cast<uint64_t>(periodS_ * 1000.0 + 0.5);
}

void StatusLine::portOpened() {
  // Copied only on success, so port_ keeps naming the port that is open while requested_port_ may
  // already hold another name.
  port_ = requested_port_;
  portOpen_ = true;
  waiting_ = false;
  set("Open: " + port_);
}

void StatusLine::portOpenFailed(OpenError why) {
  // Only the closed port tries an open, so none is open now.
  portOpen_ = false;
  waiting_ = false;
  set(requested_port_ + ": " + reasonText(why));
}

void StatusLine::portClosed() {
  portOpen_ = false;
  waiting_ = false;
  set(TXT_NO_PORT);
}

void StatusLine::portLost() {
  portOpen_ = false;
  const std::string lost = port_ + ": connection lost; " + TXT_NO_PORT;
  // Tested before waiting_ is cleared, since only a measurement still under way has samples to
  // keep. With 40 of 100 in, the line reads "Measurement: 40 of 100 samples (60 missing, the first
  // is sample 40)", followed by the loss.
  if (waiting_ && command_ == BoardCommand::Measure && received_ > 0) {
    // What arrived before the line went is the measurement, kept as a run.
    finishMeasurement();
    set(text_ + "; " + lost);
    return;
  }
  waiting_ = false;
  set(lost);
}

void StatusLine::commandSent(BoardCommand command, unsigned samples) {
  // Returns before the wait is set up, so no later tick reports silence for a command that had no
  // port to go to.
  if (!portOpen_) {
    set(TXT_NO_PORT);
    return;
  }
  waiting_ = true;
  corrupted_ = false;
  command_ = command;
  // Silence counts from the command, not from the last sign of an earlier exchange, which may be
  // long past.
  lastSignMs_ = nowMs_;
  if (command == BoardCommand::Measure) {
    requested_ = samples;
    received_ = 0;
    seenUpTo_ = 0;
    ended_ = false;
    absent_.clear();
    // Until the first buffer arrives every requested id is absent. seenUpTo_ at 0 keeps them out
    // of the line while the stream runs; if it ends with nothing received, all of them are
    // reported.
    for (unsigned id = 0; id < samples; ++id) absent_.push_back(id);
    setMeasurementText();
    note_.clear();
  } else {
    settingsNote_.clear();
    set(std::string(commandName(command)) + ": sent");
  }
}

void StatusLine::commandDropped(BoardCommand command) {
  waiting_ = true;  // for the reset's acknowledgement
  lastSignMs_ = nowMs_;
  set(std::string(commandName(command)) +
      " dropped: the board was busy, the link was reset; press it again");
  // Left as Measure, the reset's acknowledgement would end a measurement in exchangeEnded(). As
  // SetRegulator, its code 0x60 differs from kWrite and reaches the last branch, which shows the
  // open port.
  command_ = BoardCommand::SetRegulator;  // the reset is no measurement
}

void StatusLine::setMeasurementText() {
  // With 10 requested and ids 0, 1 and 3 received, seenUpTo_ is 4 and only sample 2 is missing
  // while the stream runs; once ended_ is set, 2 and 4 to 9 are, seven in all.
  std::vector<unsigned> missing;
  for (unsigned id : absent_)
    if (ended_ || id < seenUpTo_) missing.push_back(id);
  std::string line = "Measurement: " + std::to_string(received_) + " of " +
                     std::to_string(requested_) + " samples" + missingText(missing);
  if (!note_.empty()) line += "; " + note_;
  set(line);
}

void StatusLine::samplesArrived(unsigned received, const std::vector<unsigned>& absent,
                                unsigned seenUpTo) {
  // A buffer that comes after the wait has ended is ignored, so it can't rewrite the final line or
  // end the same measurement twice.
  if (command_ != BoardCommand::Measure || !waiting_) return;
  lastSignMs_ = nowMs_;
  received_ = received;
  absent_ = absent;
  seenUpTo_ = seenUpTo;
  if (received_ >= requested_)
    finishMeasurement();
  else
    setMeasurementText();
}

// ended_ must be set before the text is built, or the ids past the last sample would be left out.
// Callers may then append their reason to text_. endedUntaken_ stays set until
// takeMeasurementEnded() collects it.
void StatusLine::finishMeasurement() {
  waiting_ = false;
  ended_ = true;
  endedUntaken_ = true;
  setMeasurementText();
}

void StatusLine::exchangeEnded(unsigned completed) {
  // When the last requested sample has already finished the measurement, the end marker that
  // follows finds no wait and leaves the line alone.
  if (!waiting_) return;
  constexpr unsigned kRead = 0x10, kWrite = 0x20;
  if (command_ == BoardCommand::Measure) {
    finishMeasurement();
  } else if (command_ == BoardCommand::SetRegulator && completed == kWrite) {
    waiting_ = false;
    set(withSettingsNote("Set regulator: the board took the set"));
  } else if (command_ == BoardCommand::LoadRegulator && completed == kRead) {
    waiting_ = false;
    set(withSettingsNote("Load regulator: the board's set is in the form"));
  } else {
    waiting_ = false;
    set("Open: " + port_);  // a reset acknowledged: the link is ready
  }
}

void StatusLine::answerCorrupted() {
  // Kept only during a wait, and cleared by the next command, so an old checksum failure isn't
  // blamed for a later silence.
  if (waiting_) corrupted_ = true;
}

void StatusLine::settingsArrived() {
  lastSignMs_ = nowMs_;
}

void StatusLine::noteSettings(const std::string& note) {
  if (note.empty() || !waiting_ || command_ == BoardCommand::Measure) return;
  // Stored apart from text_ because tick() may replace the line with the waiting text;
  // withSettingsNote() adds the notes again at the end. Two notes are joined as "first. second".
  settingsNote_ = settingsNote_.empty() ? note : settingsNote_ + ". " + note;
  set(text_ + ". " + note);
}

std::string StatusLine::withSettingsNote(const char* line) const {
  return settingsNote_.empty() ? line : line + (". " + settingsNote_);
}

void StatusLine::samplesRefused() {
  set(TXT_SAMPLES_RANGE);
}

void StatusLine::samplesCut(unsigned typed, unsigned sent) {
  note_ = std::to_string(typed) + " sent as " + std::to_string(sent) + " (the board takes 8 bits)";
  if (command_ == BoardCommand::Measure && waiting_)
    setMeasurementText();
  else
    set(note_);
}

void StatusLine::exported(unsigned samples, const char* path) {
  set("Exported " + std::to_string(samples) + " samples to " + path);
}

void StatusLine::exportFailed(const char* path, int systemError) {
  set("Export to " + std::string(path) + " failed: " + fileErrorText(systemError));
}

}  // namespace kestrion
