// The decoder and the board protocol with all four handlers, fed arbitrary
// bytes. The first byte picks the state the protocol starts in (set up
// through the request functions); the rest is the line.
//
// After every frame: the protocol is in one of its five states and has moved
// along its transition table, the packet counter stays within the two
// settings packets, everything it sent is one well-formed frame, and a reset
// frame sent leaves it waiting for the acknowledgement. Every handler gets a
// heap copy of exactly the frame's payload, so AddressSanitizer reports any
// read past it; every posted block is checked and released at once, so
// LeakSanitizer reports any block the protocol loses.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_check.h"
#include "link/protocol.h"

namespace kestrion::fuzz {
namespace {

enum class State { Idle, Resetting, Reading, Writing, Measuring, Unknown };

State stateOf(const Protocol& p) {
  const Protocol::Handler h = p.min_frame_received;
  if (h == &Protocol::regFrameReceivedResetComm) return p.cmDone ? State::Idle : State::Resetting;
  if (h == &Protocol::regFrameReceivedGetSettings) return State::Reading;
  if (h == &Protocol::regFrameReceivedSetSettings && !p.cmDone) return State::Writing;
  if (h == &Protocol::regFrameReceivedMeasure && !p.cmDone) return State::Measuring;
  return State::Unknown;
}

// The moves the protocol can make on a frame from the board.
bool mayMove(State from, State to) {
  switch (from) {
    case State::Idle:
    case State::Resetting:
      return to == State::Idle || to == State::Resetting;
    case State::Reading:
      return to == State::Reading || to == State::Idle;
    case State::Writing:
      return to == State::Writing || to == State::Idle || to == State::Resetting;
    case State::Measuring:
      return to == State::Measuring || to == State::Resetting;
    case State::Unknown:
      break;
  }
  return false;
}

// Checks what the protocol posts, then frees it as the window would.
class ReleasingChannel : public MessageChannel {
 public:
  bool post(const Message& m) override {
    if (m.id == MSG_MEAS_HT) checkSamples(reinterpret_cast<const MeasData*>(m.wParam));
    if (m.id == MSG_REG_GET) FUZZ_CHECK(m.lParam != 0);
    idleNotices += m.id == MSG_PROTO_IDLE;
    readResults += m.id == MSG_REG_GET;
    releasePayload(Direction::ToUi, m);
    return true;
  }

  int idleNotices = 0;
  int readResults = 0;

 private:
  static void checkSamples(const MeasData* buffer) {
    FUZZ_CHECK(buffer != nullptr);
    for (int i = 0; i < MEAS_BUFF_LEN; ++i) {
      const MeasData& e = buffer[i];
      FUZZ_CHECK(e.iAdcVal <= 4095 && e.iDacVal <= 4095);
      FUZZ_CHECK(e.iW >= -2048 && e.iW <= 2047);
      FUZZ_CHECK(!e.iovrsmpl);
    }
  }
};

class Rig : public FrameSink {
 public:
  Rig() { min.setSink(this); }

  void start(uint8_t choice) {
    switch (choice % 5) {
      case 0:
        break;  // Idle, as at program start
      case 1:
        proto.regSetupResetBoard();
        break;
      case 2:
        proto.regSetupGetSettings();
        break;
      case 3: {
        const packet packets[2] = {{0x27, {0x01, 0x0A, 0xA0, 0x1A, 0x06, 0x00, 0x80}},
                                   {0x27, {0x40, 0x00, 0x60, 0x00, 0x10, 0x00, 0x00}}};
        proto.regSetupSetSettings(packets);
        break;
      }
      case 4:
        proto.regSetupMeasureHt(static_cast<unsigned char>(choice / 5));
        break;
    }
    checkSent();
    const State expected[] = {State::Idle, State::Resetting, State::Reading, State::Writing,
                              State::Measuring};
    FUZZ_CHECK(stateOf(proto) == expected[choice % 5]);
  }

  void frameReceived(uint8_t* buffer, uint8_t control, uint8_t id) override {
    // The payload sits at the very end of its block (one byte in front keeps
    // an empty payload's pointer inside the allocation), so any read past it
    // lands in the sanitizer's red zone.
    const std::size_t length = control & 0x0F;
    const std::unique_ptr<uint8_t[]> block{new uint8_t[length + 1]};
    uint8_t* payload = block.get() + 1;
    std::memcpy(payload, buffer, length);

    const State before = stateOf(proto);
    const int idleNotices = toUi.idleNotices, readResults = toUi.readResults;
    proto.frameReceived(payload, control, id);
    const State after = stateOf(proto);
    FUZZ_CHECK(after != State::Unknown);
    FUZZ_CHECK(mayMove(before, after));
    FUZZ_CHECK(proto.pcktTxBuffPos >= 0 && proto.pcktTxBuffPos <= 1);
    if (checkSent()) FUZZ_CHECK(after == State::Resetting);
    // A completed read, and the idle notice, leave the protocol idle, and
    // the notice comes exactly when it becomes idle.
    if (toUi.readResults != readResults)
      FUZZ_CHECK(before == State::Reading && after == State::Idle);
    const bool becameIdle = after == State::Idle && before != State::Idle;
    FUZZ_CHECK(toUi.idleNotices - idleNotices == (becameIdle ? 1 : 0));
  }

  // Every write since the last check is one well-formed frame, and the
  // staging buffer is empty between frames. True when a reset frame was sent.
  bool checkSent() {
    FUZZ_CHECK(staging.RS232PacketLen == 0);
    bool reset = false;
    for (const test::Bytes& wire : port.writes) {
      const test::Frame frame = checkEncodedFrame(wire);
      reset = reset || (frame.id == 0 && frame.control == CMD_RESET_COMM);
    }
    port.writes.clear();
    return reset;
  }

  ReleasingChannel toUi;
  UiPoster poster{toUi};
  test::RecordingPort port;
  TxStaging staging{&port};
  Min min{staging};
  Protocol proto{min, poster};
};

// Frames spelled out as id, control and payload; the target encodes them, so
// that every frame carries a valid checksum and the fuzzer reaches deep into
// the transactions instead of spending its time on checksums.
void feedFrames(Rig& rig, const uint8_t* data, std::size_t size) {
  test::RecordingPort wire;
  TxStaging staging{&wire};
  Min encoder{staging};
  std::size_t i = 0;
  while (i + 2 <= size) {
    const uint8_t id = data[i], control = data[i + 1];
    uint8_t payload[MIN_MAX_PAYLOAD] = {};
    const std::size_t length = std::min<std::size_t>(control & 0x0F, size - i - 2);
    std::memcpy(payload, data + i + 2, length);
    i += 2 + length;
    encoder.min_tx_frame(id, payload, control);
  }
  for (const test::Bytes& frame : wire.writes) test::feed(rig.min, frame);
}

}  // namespace
}  // namespace kestrion::fuzz

// The first byte: its low seven bits pick the starting state (and the
// sample count of a measurement); its top bit says whether the rest is raw
// line bytes or frames spelled out.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  kestrion::fuzz::countInput(size);
  if (size == 0) return 0;
  kestrion::fuzz::Rig rig;
  rig.start(data[0] & 0x7F);
  if (data[0] & 0x80)
    kestrion::fuzz::feedFrames(rig, data + 1, size - 1);
  else
    for (std::size_t i = 1; i < size; ++i) rig.min.min_rx_byte(data[i]);
  return 0;
}
