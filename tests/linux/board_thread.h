// The emulated board on a pseudo-terminal of this process, served on a
// thread of its own from start() until stop() or the end of the object.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "board/pty_board.h"

namespace kestrion::test {

class BoardThread {
 public:
  BoardThread() = default;
  ~BoardThread() { stop(); }
  BoardThread(const BoardThread&) = delete;
  BoardThread& operator=(const BoardThread&) = delete;

  // Starts a new board with its alias in `aliasFolder`, after ending any
  // running one; false when its pty or alias could not be made.
  bool start(const std::string& aliasFolder, const sim::BoardOptions& faults = {},
             double timeScale = 1.0) {
    stop();
    auto board = std::make_unique<board::PtyBoard>(faults, timeScale);
    if (!board->start(aliasFolder)) return false;
    board_ = std::move(board);
    runner_ = std::thread([b = board_.get()] { b->run(); });
    return true;
  }
  // Ends the board and closes its pty, as when kestrion-board is stopped
  // or the adapter pulled.
  void stop() {
    if (!board_) return;
    board_->requestStop();
    runner_.join();
    board_.reset();
  }

  explicit operator bool() const { return board_ != nullptr; }
  board::PtyBoard* operator->() const { return board_.get(); }
  board::PtyBoard& operator*() const { return *board_; }

 private:
  std::unique_ptr<board::PtyBoard> board_;
  std::thread runner_;
};

}  // namespace kestrion::test
