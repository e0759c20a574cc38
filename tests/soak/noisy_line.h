// A serial line between the communication thread and the emulated board that
// corrupts bytes on the way, in both directions, and lets another thread
// change the board's fault while the line is in use.
//
// Everything but the counters and requestFault() runs on the communication
// thread, as any driver does; the fault asked for is put in force at the
// line's next use there, so the board itself is never touched from outside.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

#include "link/serial_port.h"
#include "sim/board.h"
#include "sim/sim_port.h"

namespace kestrion::soak {

class NoisyLine final : public SerialPort, private SerialHost {
 public:
  // One byte in `oneIn` (0: none) gets one bit flipped, chosen by a
  // generator seeded with `seed`.
  NoisyLine(sim::SimPort& board, unsigned oneIn, uint32_t seed)
      : board_(board), oneIn_(oneIn), random_(seed) {}

  // Any thread.
  void requestFault(const sim::BoardOptions& options) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = options;
  }

  std::atomic<unsigned long> bytesToHost{0};
  std::atomic<unsigned long> bytesToBoard{0};
  std::atomic<unsigned long> corruptedToHost{0};
  std::atomic<unsigned long> corruptedToBoard{0};
  std::atomic<unsigned long> resetFramesSent{0};

  void attach(SerialHost* host) override {
    host_ = host;
    board_.attach(this);
  }
  int RS232Open(const char* aName) override {
    applyFault();
    return board_.RS232Open(aName);
  }
  void RS232StartReadEvent() override {
    applyFault();
    board_.RS232StartReadEvent();
  }
  int RS232Read() override {
    applyFault();
    return board_.RS232Read();
  }
  int RS232Write(const unsigned char* lpBuf, unsigned long dwToWrite) override {
    applyFault();
    // Every request goes out with id 0, so the control byte of a frame
    // that starts in this write sits unstuffed at index 4.
    if (dwToWrite > 4 && lpBuf[4] == CMD_RESET_COMM) ++resetFramesSent;
    std::vector<unsigned char> bytes(lpBuf, lpBuf + dwToWrite);
    for (unsigned char& b : bytes) {
      if (corrupt(b)) ++corruptedToBoard;
    }
    bytesToBoard += dwToWrite;
    return board_.RS232Write(bytes.data(), dwToWrite);
  }
  void RS232Close() override { board_.RS232Close(); }
  int RS232CheckInit() override { return board_.RS232CheckInit(); }
  int RS232SetRateTimeouts() override { return board_.RS232SetRateTimeouts(); }
  bool readSignalled() override {
    applyFault();
    return board_.readSignalled();
  }
  WaitSource waitSource() override { return board_.waitSource(); }

 private:
  void min_rx_byte(uint8_t byte) override {
    ++bytesToHost;
    if (corrupt(byte)) ++corruptedToHost;
    host_->min_rx_byte(byte);
  }
  void notify(const char* text) override { host_->notify(text); }
  void readFailed() override { host_->readFailed(); }

  bool corrupt(uint8_t& byte) {
    if (oneIn_ == 0 || random_() % oneIn_ != 0) return false;
    byte ^= static_cast<uint8_t>(1u << (random_() % 8));
    return true;
  }
  void applyFault() {
    std::optional<sim::BoardOptions> options;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      options.swap(pending_);
    }
    if (options) board_.board().setFault(*options);
  }

  sim::SimPort& board_;
  SerialHost* host_ = nullptr;
  unsigned oneIn_;
  std::minstd_rand random_;
  std::mutex mutex_;
  std::optional<sim::BoardOptions> pending_;
};

}  // namespace kestrion::soak
