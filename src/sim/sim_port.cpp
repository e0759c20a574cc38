#include "sim/sim_port.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <vector>

#include "sim/board.h"

namespace kestrion::sim {

namespace {

constexpr double LINE_BYTES_PER_SECOND = 5600.0;  // 56000 baud, 10 bits a byte
constexpr size_t READ_SIZE = 32;
constexpr uint64_t READ_GAP_US = 20000;
constexpr uint64_t READ_TOTAL_US = 420000;

class SteadyClock final : public Clock {
 public:
  uint64_t nowUs() override {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }
};

struct TimedByte {
  uint64_t atUs;  // arrival at the host, on the clock
  uint8_t byte;
};

}  // namespace

struct SimPort::Impl {
  Impl(Clock* c, double scale, const BoardOptions& options)
      : clock(c != nullptr ? c : &steady),
        timeScale(scale > 0.0 ? scale : 1.0),
        startUs(clock->nowUs()),
        board(options) {}

  uint64_t simOf(uint64_t clockUs) const {
    return static_cast<uint64_t>((clockUs - startUs) * timeScale);
  }
  uint64_t clockOf(double simUs) const {
    return startUs + static_cast<uint64_t>(simUs / timeScale);
  }

  // Brings the board up to the clock's present, putting each event's output
  // on the line at the event's own time.
  uint64_t sync() {
    const uint64_t now = clock->nowUs();
    const uint64_t simNow = simOf(now);
    for (uint64_t next = board.nextEventUs(); next <= simNow; next = board.nextEventUs()) {
      board.advanceTo(next);
      transmit(next);
    }
    board.advanceTo(simNow);
    transmit(simNow);
    return now;
  }

  // Serialises what the board sent at `simUs` onto the line.
  void transmit(uint64_t simUs) {
    const std::vector<uint8_t> bytes = board.takeOutput();
    const double byteUs = 1e6 / LINE_BYTES_PER_SECOND;
    for (uint8_t b : bytes) {
      lineFreeSimUs = std::max(lineFreeSimUs, static_cast<double>(simUs)) + byteUs;
      if (open) rx.push_back({clockOf(lineFreeSimUs), b});
    }
  }

  // When the pending read completes, judged on the bytes known so far.
  uint64_t completionUs() const {
    const uint64_t deadline = issuedUs + READ_TOTAL_US;
    const size_t n = std::min(rx.size(), READ_SIZE);
    uint64_t last = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint64_t at = std::max(rx[i].atUs, issuedUs);
      if (i > 0 && at > last + READ_GAP_US) return std::min(last + READ_GAP_US, deadline);
      last = at;
    }
    if (n == READ_SIZE) return std::min(last, deadline);
    if (n > 0) return std::min(last + READ_GAP_US, deadline);
    return deadline;
  }

  // Ends the pending read at `atUs` and hands its bytes to the host.
  void completeRead(uint64_t atUs) {
    readPending = false;
    uint8_t bytes[READ_SIZE];
    size_t n = 0;
    while (n < READ_SIZE && !rx.empty() && rx.front().atUs <= atUs) {
      bytes[n++] = rx.front().byte;
      rx.pop_front();
    }
    // The host may write (and so queue more bytes) while it decodes these.
    for (size_t i = 0; i < n; ++i) host->min_rx_byte(bytes[i]);
  }

  SteadyClock steady;
  Clock* clock;
  double timeScale;
  uint64_t startUs;
  Board board;
  SerialHost* host = nullptr;
  bool open = false;
  bool readPending = false;
  uint64_t issuedUs = 0;
  double lineFreeSimUs = 0.0;
  std::deque<TimedByte> rx;
};

SimPort::SimPort(Clock* clock, double timeScale) : SimPort(clock, timeScale, BoardOptions{}) {}

SimPort::SimPort(Clock* clock, double timeScale, const BoardOptions& options)
    : impl_(std::make_unique<Impl>(clock, timeScale, options)) {}

SimPort::~SimPort() = default;

Board& SimPort::board() {
  return impl_->board;
}

void SimPort::attach(SerialHost* host) {
  impl_->host = host;
}

int SimPort::RS232Open(const char*) {
  if (impl_->open || impl_->host == nullptr) return 1;
  impl_->sync();  // what the board sent while nobody listened is gone
  impl_->open = true;
  impl_->readPending = false;
  return 0;
}

void SimPort::RS232StartReadEvent() {
  Impl& p = *impl_;
  if (!p.open) {
    if (p.host != nullptr) p.host->readFailed();
    return;
  }
  for (;;) {
    const uint64_t now = p.sync();
    p.readPending = true;
    p.issuedUs = now;
    const uint64_t done = p.completionUs();
    if (done > now || !p.open) return;
    p.completeRead(done);
    if (!p.open) return;
  }
}

int SimPort::RS232Read() {
  Impl& p = *impl_;
  if (!p.open || !p.readPending) return 1;
  const uint64_t now = p.sync();
  p.completeRead(std::min(p.completionUs(), now));
  if (p.open) RS232StartReadEvent();
  return 0;
}

int SimPort::RS232Write(const unsigned char* lpBuf, unsigned long dwToWrite) {
  Impl& p = *impl_;
  if (!p.open) return 1;
  const uint64_t now = p.sync();
  p.board.receive(lpBuf, dwToWrite);
  p.transmit(p.simOf(now));
  return 0;
}

void SimPort::RS232Close() {
  impl_->open = false;
  impl_->readPending = false;
  impl_->rx.clear();
}

int SimPort::RS232CheckInit() {
  return impl_->open ? 0 : 1;
}

int SimPort::RS232SetRateTimeouts() {
  return impl_->open ? 0 : 1;
}

bool SimPort::readSignalled() {
  Impl& p = *impl_;
  if (!p.open || !p.readPending) return false;
  const uint64_t now = p.sync();
  return p.completionUs() <= now;
}

WaitSource SimPort::waitSource() {
  Impl& p = *impl_;
  if (!p.open || !p.readPending) return {};
  const uint64_t now = p.sync();
  uint64_t due = p.completionUs();
  // A sample not yet taken may add bytes before then: wake for it too.
  const uint64_t next = p.board.nextEventUs();
  if (next != NO_EVENT) due = std::min(due, p.clockOf(static_cast<double>(next)));
  const uint64_t waitUs = due > now ? due - now : 0;
  return {-1, static_cast<int>((waitUs + 999) / 1000)};
}

}  // namespace kestrion::sim
