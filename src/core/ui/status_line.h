// The panel's status line: what the window is waiting for, what the board
// last did, and what failed with its reason. The window logic feeds it the
// events it sees (clicks, results, notices) and the time from the front
// end's timer; it keeps no clock of its own.
//
// Contract:
// - Times are milliseconds of any monotonic clock, as given to tick(); an
//   event is dated by the latest tick.
// - text() is the line to show; changed() says whether it differs from what
//   was last taken with take().
// - Threading: UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/serial_port.h"  // OpenError

namespace kestrion {

enum class BoardCommand { SetRegulator, LoadRegulator, Measure };

constexpr const char* TXT_NO_PORT = "No port open";
constexpr const char* TXT_SAMPLES_RANGE = "Samples: give 1 to 256";

class StatusLine {
 public:
  StatusLine() : text_(TXT_NO_PORT) {}

  // The front end's timer; also dates the events that follow.
  void tick(uint64_t nowMs);

  // The name the user asked to open; the next open or failure is its.
  void portRequested(const char* name) { requested_port_ = name; }
  void portOpened();
  void portOpenFailed(OpenError why);
  void portLost();
  // A request met no open port.
  void portClosed();

  // A command left for the board. `samples` is the count the board will
  // send (1 to 256) for a measurement, else ignored.
  void commandSent(BoardCommand command, unsigned samples);
  // The communication thread dropped `command` for a reset, the board being
  // busy with the one before.
  void commandDropped(BoardCommand command);
  // The sampling period of the settings last set or loaded, in seconds;
  // 0 when none is known. A measurement may be silent this long per sample.
  void setSamplePeriod(double seconds) { periodS_ = seconds; }

  // A sample buffer arrived: `received` samples of the requested; `absent`
  // the requested ids not received, ascending; `seenUpTo` one past the
  // highest id received. While the stream runs, only absent ids below
  // `seenUpTo` count as missing; at its end, all of them. Once every
  // requested sample is in, the measurement is complete even without its
  // end marker.
  void samplesArrived(unsigned received, const std::vector<unsigned>& absent, unsigned seenUpTo);
  // The protocol is idle again; `completed` is the command code of what
  // ended (0x10 read, 0x20 write, 0x60 reset).
  void exchangeEnded(unsigned completed);
  // Settings read from the board arrived.
  void settingsArrived();
  // A frame from the board failed its checksum: a silence that follows is
  // a corrupted answer, not none.
  void answerCorrupted();
  // Said with the Set or Load regulator under way, and again when it ends
  // (values limited, a field that reads 0).
  void noteSettings(const std::string& note);

  // The samples box held no count of 1 or more; nothing was sent.
  void samplesRefused();
  // The box asked for `typed` samples, more than the board's 8 bits carry.
  void samplesCut(unsigned typed, unsigned sent);

  void exported(unsigned samples, const char* path);
  // `systemError`: the errno of the step that failed, 0 for none known.
  void exportFailed(const char* path, int systemError);
  // Any other line, shown until the next event.
  void show(const std::string& line) { set(line); }

  // True once after a measurement has ended (complete, cut, or silent).
  bool takeMeasurementEnded() {
    const bool ended = endedUntaken_;
    endedUntaken_ = false;
    return ended;
  }

  // Whether the line can change with time alone: while a port is open (a
  // command may be sent and waited for) or an answer is awaited. A front
  // end may stop its timer otherwise, and tick once when it starts it again.
  bool needsTicks() const { return portOpen_ || waiting_; }

  const std::string& text() const { return text_; }
  bool changed() const { return text_ != taken_; }
  const std::string& take() {
    taken_ = text_;
    return text_;
  }

 private:
  void set(std::string line) { text_ = std::move(line); }
  void setMeasurementText();
  void silentFor(uint64_t limitMs);
  // Silence the board may keep before the window says it is waiting.
  uint64_t graceMs() const;
  void finishMeasurement();
  std::string withSettingsNote(const char* line) const;

  std::string text_;
  std::string taken_;
  std::string port_;
  std::string requested_port_;
  bool portOpen_ = false;
  uint64_t nowMs_ = 0;

  bool waiting_ = false;
  bool corrupted_ = false;  // a frame failed its checksum during this wait
  BoardCommand command_ = BoardCommand::SetRegulator;
  uint64_t lastSignMs_ = 0;
  double periodS_ = 0;

  unsigned requested_ = 0;
  unsigned received_ = 0;
  std::vector<unsigned> absent_;
  unsigned seenUpTo_ = 0;
  bool ended_ = false;
  bool endedUntaken_ = false;
  std::string note_;          // said along with the measurement, e.g. a cut count
  std::string settingsNote_;  // said along with Set or Load regulator
};

}  // namespace kestrion
