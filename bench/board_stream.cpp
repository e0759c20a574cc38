#include "board_stream.h"

#include "link/codec.h"
#include "link/serial_port.h"
#include "link/window_post.h"
#include "sim/board.h"
#include "sim/frame_tap.h"

namespace kestrion::bench {

namespace {

// The host's codec wired to the board: what the host writes reaches the board
// at once; the board's answers wait in `fromBoard` until the board has run.
struct Line {
  sim::Board board;
  sim::FrameTap tap{[this](const uint8_t* frame, size_t n) { board.receive(frame, n); }};
  TxStaging staging{&tap};
  Min host{staging};

  // Runs the board until it has nothing more to do by itself; returns all
  // it sent meanwhile.
  std::vector<uint8_t> runBoard() {
    std::vector<uint8_t> sent = board.takeOutput();
    for (uint64_t next = board.nextEventUs(); next != sim::NO_EVENT; next = board.nextEventUs()) {
      board.advanceTo(next);
      const std::vector<uint8_t> more = board.takeOutput();
      sent.insert(sent.end(), more.begin(), more.end());
    }
    return sent;
  }
};

// Keeps a copy of the latest sample buffer posted; frees every payload.
class LatestBuffer final : public MessageChannel {
 public:
  bool post(const Message& m) override {
    if (m.id == MSG_MEAS_HT && m.wParam != 0) {
      const auto* buffer = reinterpret_cast<const MeasData*>(m.wParam);
      latest.assign(buffer, buffer + MEAS_BUFF_LEN);
    }
    releasePayload(Direction::ToUi, m);
    return true;
  }
  std::vector<MeasData> latest;
};

}  // namespace

std::vector<uint8_t> measurementStream(uint8_t samples) {
  Line line;
  line.host.min_tx_frame(0, &samples, CMD_MEASURE_HT | 1);
  return line.runBoard();
}

std::vector<MeasData> receivedSamples(uint8_t samples) {
  Line line;
  LatestBuffer channel;
  UiPoster poster(channel);
  Protocol protocol(line.host, poster);
  line.host.setSink(&protocol);
  protocol.regSetupMeasureHt(samples);
  // The end marker makes the protocol reset the board, whose answer comes in
  // the next round.
  for (int round = 0; round < 2; ++round)
    for (uint8_t byte : line.runBoard()) line.host.min_rx_byte(byte);
  return channel.latest;
}

}  // namespace kestrion::bench
