// The emulated board on a pseudo-terminal, in real time: what a host writes
// to the pty's device reaches the board, and the board's answers go back at
// the line's byte rate (5600 bytes a second, times the time scale). The
// device is reachable under a short alias in the user's alias folder.
//
// Contract:
// - Errors: start() returns false (errno says why) when no pty or no alias
//   could be made; the loop itself survives a host that comes and goes.
// - Threading: run() on one thread; requestStop() from anywhere, also from a
//   signal handler; the observers lock against the loop.
// - Lifetime: the destructor closes the pty and removes the alias. The
//   alias's lock dies with the process, so a killed board's name is known
//   for stale.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "linux/port_names.h"
#include "sim/board.h"

namespace kestrion::board {

class PtyBoard {
 public:
  explicit PtyBoard(const sim::BoardOptions& faults = {}, double timeScale = 1.0);
  ~PtyBoard();
  PtyBoard(const PtyBoard&) = delete;
  PtyBoard& operator=(const PtyBoard&) = delete;

  // Opens the pty and links it as the first free BRDn in `aliasFolder`.
  bool start(const std::string& aliasFolder);
  const std::string& devicePath() const { return devicePath_; }
  const std::string& alias() const { return alias_.name(); }

  // Serves the host until requestStop().
  void run();
  void requestStop();

  // Every byte the board has received so far.
  std::vector<uint8_t> received();
  // From now on also appends every received byte to the file at `path`
  // (created or emptied), written as it arrives so that another process can
  // watch it. Never blocks the board: a FIFO must have its reader already
  // (else ENXIO), and bytes it has no room for are dropped. False, with
  // errno, when the file cannot be opened.
  bool logReceivedTo(const std::string& path);
  // The settings in force on the board.
  regSettings_float settings();
  // Changes the fault mode while running.
  void setFault(const sim::BoardOptions& faults);

 private:
  using Clock = std::chrono::steady_clock;
  struct TimedByte {
    Clock::time_point at;  // when the byte is on the line
    uint8_t byte;
  };

  uint64_t simNowUs(Clock::time_point t) const;
  Clock::time_point clockOf(double simUs) const;
  void catchUp(Clock::time_point now);
  void queueOutput(uint64_t simUs);
  void sendDue(Clock::time_point now);
  void takeInput(Clock::time_point now);
  int msToNextAction(Clock::time_point now) const;

  std::mutex mutex_;
  sim::Board board_;
  double timeScale_;
  Clock::time_point startedAt_;
  double lineFreeSimUs_ = 0.0;
  std::deque<TimedByte> line_;
  std::vector<uint8_t> received_;

  int master_ = -1;
  int slave_ = -1;  // held so the master never sees a hang-up between hosts
  int rxLog_ = -1;
  int stopPipe_[2] = {-1, -1};
  std::string devicePath_;
  BoardAlias alias_;
};

}  // namespace kestrion::board
