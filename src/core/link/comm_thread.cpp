// The communication thread's body: a closed-port loop that sleeps on the
// queue until a port opens, and an open-port loop that wakes on the serial
// read and on the queue. A lost port is closed and reported, the protocol
// starts afresh, and the closed-port loop runs again.
#include "link/comm_thread.h"

#include <chrono>
#include <thread>

namespace kestrion {

namespace {

constexpr int kOpenPortWaitMs = 300;
// How long short samples may wait for a full one before they are posted
// alone: a settled output shows twice a second, where only the time axis
// moves (each post costs the window a repaint of the whole trace).
constexpr auto kSamplesWaitAtMost = std::chrono::milliseconds(500);
// Pause after a failed wait, so that a wait that keeps failing does not
// spin the processor.
constexpr auto kWaitFailurePause = std::chrono::milliseconds(100);
constexpr auto kMeasureStartPause = std::chrono::milliseconds(10);

bool isEnd(unsigned id) {
  return id == WM_QUIT_ID || id == WM_DESTROY_ID;
}

bool isFailure(WaitResult r) {
  return r == WaitResult::Failed || r == WaitResult::FailedInvalidHandle;
}

}  // namespace

CommThread::CommThread(SerialPort& port, CommQueue& queue, MessageChannel& toUi)
    : port(port), queue(queue), poster(toUi), staging(&port), min(staging), proto(min, poster) {
  port.attach(this);
  min.setSink(&proto);
}

void CommThread::min_rx_byte(uint8_t byte) {
  const unsigned failures = min.rx_checksum_failures;
  min.min_rx_byte(byte);
  if (min.rx_checksum_failures != failures) poster.UiSendFrameCorrupted();
}

void CommThread::readFailed() {
  portLost_ = true;
}

void CommThread::communicationThread() {
  comThrdRunning = 1;
  while (closedPortLoop()) {
    if (openPortLoop() == Loop::Ended) break;
  }
  port.RS232Close();
}

void CommThread::handlePortLost() {
  proto.postWaitingSamples();  // what came before the loss is kept
  port.RS232Close();
  openName_.clear();
  poster.UiSendNotice(Notice::PortLost);
  proto.resetToInitial();
  portLost_ = false;
}

bool CommThread::closedPortLoop() {
  while (openName_.empty() && comThrdRunning) {
    // Without a port there is nothing else to wake for. Should the wait
    // itself fail, the pause turns this into a slow poll.
    if (isFailure(queue.wait(-1, -1))) std::this_thread::sleep_for(kWaitFailurePause);
    // A request taken in the same pass as the open still meets the closed
    // port.
    Message m;
    while (queue.take(m)) takeClosedPortMessage(m);
  }
  // Told only here, once this pass is over: a request posted after the notice
  // meets the open-port loop.
  if (!openName_.empty() && comThrdRunning) poster.UiSendPortOpened();
  return comThrdRunning != 0;
}

void CommThread::takeClosedPortMessage(const Message& m) {
  if (m.id == MSG_OPEN_PORT) {
    openPortNamed(reinterpret_cast<const char*>(m.lParam));
  } else if (isEnd(m.id)) {
    comThrdRunning = 0;
  } else if (isUserRange(m.id)) {
    poster.UiSendNotice(Notice::PortClosed);
  }
  releasePayload(Direction::ToComm, m);
}

void CommThread::openPortNamed(const char* name) {
  if (!openName_.empty()) {
    if (name != nullptr && openName_ == name) return;
    // Another port: whatever ran on the old one ends with it.
    port.RS232Close();
    proto.resetToInitial();
    openName_.clear();
  }
  if (name == nullptr || port.RS232Open(name) != 0) {
    poster.UiSendOpenFailed(name ? port.lastOpenError() : OpenError::NoSuchDevice);
    return;
  }
  port.RS232StartReadEvent();
  if (portLost_) {
    handlePortLost();
    return;
  }
  openName_ = name;
  ++opens_;
}

CommThread::Loop CommThread::openPortLoop() {
  while (comThrdRunning) {
    switch (waitPortOrQueue(kOpenPortWaitMs)) {
      case WaitResult::Handle:
        if (port.RS232Read() != 0) portLost_ = true;
        postSamplesWaitingLong();
        break;
      case WaitResult::Input:
        drainOpenPort();
        if (openName_.empty()) return Loop::Closed;  // a switch to a port that failed to open
        break;
      case WaitResult::Timeout:
        proto.postWaitingSamples();  // the line is quiet: no end marker may come
        break;
      case WaitResult::FailedInvalidHandle:
        poster.UiSendNotice(Notice::WaitInvalidHandle);
        std::this_thread::sleep_for(kWaitFailurePause);
        break;
      case WaitResult::Failed:
        poster.UiSendNotice(Notice::WaitFailed);
        std::this_thread::sleep_for(kWaitFailurePause);
        break;
    }
    if (portLost_) {
      handlePortLost();
      return Loop::Closed;
    }
  }
  return Loop::Ended;
}

void CommThread::postSamplesWaitingLong() {
  if (!proto.samplesWaiting()) {
    samplesWaitingSince_.reset();
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (!samplesWaitingSince_) {
    samplesWaitingSince_ = now;
  } else if (now - *samplesWaitingSince_ >= kSamplesWaitAtMost) {
    proto.postWaitingSamples();
    samplesWaitingSince_.reset();
  }
}

void CommThread::drainOpenPort() {
  const unsigned opensBefore = opens_;
  Message m;
  while (queue.take(m)) {
    if (openName_.empty()) {
      // A switch to a port that failed to open: the rest meets a closed port.
      takeClosedPortMessage(m);
      continue;
    }
    if (m.id == MSG_OPEN_PORT) {
      openPortNamed(reinterpret_cast<const char*>(m.lParam));
    } else if (isUserRange(m.id)) {
      if (proto.cmDone) {
        cmHandleMessage(m);
        continue;  // the dispatcher owns the payload
      }
      // Busy: the request gives way to a reset and is dropped; the window
      // says so. Samples that came keep their place.
      proto.postWaitingSamples();
      proto.regSetupResetBoard();
      poster.UiSendRequestDropped(m.id);
    } else if (isEnd(m.id)) {
      comThrdRunning = 0;
    }
    releasePayload(Direction::ToComm, m);
  }
  // A switch to another port is told once the pass is over, as an open is.
  if (opens_ != opensBefore && !openName_.empty() && comThrdRunning) poster.UiSendPortOpened();
}

WaitResult CommThread::waitPortOrQueue(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (port.readSignalled()) return WaitResult::Handle;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return WaitResult::Timeout;
    const WaitSource source = port.waitSource();
    // A read that completes by the clock alone needs a look when it is due.
    const bool shortened = source.dueInMs >= 0 && source.dueInMs < left;
    const int waitMs = shortened ? source.dueInMs : static_cast<int>(left);
    const WaitResult r = queue.wait(source.handle, waitMs);
    if (r == WaitResult::Input || isFailure(r)) return r;
    if (r == WaitResult::Timeout && !shortened) return WaitResult::Timeout;
  }
}

bool CommThread::cmHandleMessage(const Message& aCmThrdMsg) {
  switch (aCmThrdMsg.id) {
    case MSG_REG_GET:
      if (aCmThrdMsg.lParam == 0) proto.regSetupGetSettings();
      break;
    case MSG_REG_SET:
      if (auto* record = reinterpret_cast<regSettings_float*>(aCmThrdMsg.lParam)) {
        regSettings_frac frac{};
        packet packets[2] = {};
        Settings_float2frac(&frac, record);
        proto.image.regCreatRegSetBuff(packets, &frac);
        Settings_frac2float2(record, &frac);
        // The window gets the values as sent before the write starts; the
        // block is its own from here (freed by the poster if not posted).
        poster.UiSendMessage2ui(MSG_REG_SET, record);
        proto.regSetupSetSettings(packets);
      }
      return true;
    case MSG_MEAS_HT:
      if (aCmThrdMsg.lParam != 0) {
        std::this_thread::sleep_for(kMeasureStartPause);
        proto.regSetupMeasureHt(static_cast<unsigned char>(aCmThrdMsg.lParam & 0xFF));
      }
      break;
    default:
      break;
  }
  releasePayload(Direction::ToComm, aCmThrdMsg);
  return true;
}

}  // namespace kestrion
