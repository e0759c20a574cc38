// The emulated board's side of each exchange, byte for byte on the wire.
#include "sim/board.h"

#include <gtest/gtest.h>

#include "board_link.h"

namespace kestrion::sim::test {
namespace {

// Host to board.
const Bytes kReset = {0xAA, 0xAA, 0xAA, 0x00, 0x60, 0x60, 0x60, 0x55};
const Bytes kReadRequest = {0xAA, 0xAA, 0xAA, 0x00, 0x10, 0x10, 0x10, 0x55};
// The host acknowledges a data frame with that frame's id and, as payload, its whole control byte
// 0x17.
const Bytes kAckData1 = {0xAA, 0xAA, 0xAA, 0x01, 0x71, 0x17, 0xFC, 0x89, 0x55};
const Bytes kAckData2 = {0xAA, 0xAA, 0xAA, 0x02, 0x71, 0x17, 0xFF, 0x8A, 0x55};
// The PSD set K 1.5, Ti 2, Td 0.5, N 10, Beta 1, W 1 V, Tvz 26/256 s, filter 2.
const Bytes kWrite0 = {0xAA, 0xAA, 0xAA, 0x00, 0x27, 0x01, 0x0A, 0xA0,
                       0x1A, 0x06, 0x00, 0x80, 0x9A, 0x73, 0x55};
const Bytes kWrite1 = {0xAA, 0xAA, 0xAA, 0x01, 0x27, 0x02, 0x02, 0x80,
                       0x04, 0x00, 0x00, 0x02, 0xF0, 0xB2, 0x55};
const Bytes kMeasure3 = {0xAA, 0xAA, 0xAA, 0x00, 0x31, 0x03, 0x65, 0x34, 0x55};

// Board to host.
const Bytes kAckReset = {0xAA, 0xAA, 0xAA, 0x00, 0x71, 0x60, 0x43, 0xD1, 0x55};
const Bytes kAckRead = {0xAA, 0xAA, 0xAA, 0x00, 0x71, 0x10, 0xF2, 0x81, 0x55};
// The board's acknowledgement names the command with the length bits cleared: control byte 0x27 is
// answered by payload 0x20.
const Bytes kAckWrite0 = {0xAA, 0xAA, 0xAA, 0x00, 0x71, 0x20, 0x02, 0x91, 0x55};
const Bytes kAckWrite1 = {0xAA, 0xAA, 0xAA, 0x01, 0x71, 0x20, 0x06, 0x92, 0x55};
// The same seven payload bytes as kWrite0, but sent with id 1 and command 0x10; kData2 likewise
// repeats kWrite1.
const Bytes kData1 = {0xAA, 0xAA, 0xAA, 0x01, 0x17, 0x01, 0x0A, 0xA0,
                      0x1A, 0x06, 0x00, 0x80, 0x23, 0x64, 0x55};
const Bytes kData2 = {0xAA, 0xAA, 0xAA, 0x02, 0x17, 0x02, 0x02, 0x80,
                      0x04, 0x00, 0x00, 0x02, 0x79, 0xA3, 0x55};
const Bytes kEndMarker = {0xAA, 0xAA, 0xAA, 0xFF, 0x30, 0x30, 0x30, 0x55};

Bytes concat(const Bytes& a, const Bytes& b) {
  Bytes out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

class BoardWire : public ::testing::Test {
 protected:
  // Feeds raw bytes and drains whatever the board sends at once. The clock stands still here, so
  // output due later needs advanceTo().
  Bytes answer(const Bytes& in) {
    board.receive(in.data(), in.size());
    return board.takeOutput();
  }
  Board board;
};

TEST_F(BoardWire, ResetIsAcknowledged) {
  EXPECT_EQ(answer(kReset), kAckReset);
}

TEST_F(BoardWire, WriteAcksEachPacketAndReadReturnsTheImageInTwoSteps) {
  EXPECT_EQ(answer(kWrite0), kAckWrite0);
  EXPECT_EQ(answer(kWrite1), kAckWrite1);
  EXPECT_FLOAT_EQ(board.settings().iK, 1.5f);
  EXPECT_FLOAT_EQ(board.settings().iW, 1.0f);
  EXPECT_FLOAT_EQ(board.settings().iTi, 2.0f);
  EXPECT_DOUBLE_EQ(board.periodSeconds(), 26 / 256.0);

  EXPECT_EQ(answer(kReadRequest), concat(kAckRead, kData1));
  // Data frame 2 waits for the host's acknowledgement of frame 1.
  EXPECT_EQ(answer(kAckData2), Bytes{});
  // The early acknowledgement has not moved the exchange on: the right one still brings frame 2,
  // and the board stays busy until that is acknowledged too.
  EXPECT_EQ(answer(kAckData1), kData2);
  EXPECT_FALSE(board.idle());
  EXPECT_EQ(answer(kAckData2), Bytes{});
  EXPECT_TRUE(board.idle());
}

TEST_F(BoardWire, AHalfWrittenSetIsNotInForce) {
  const float k = board.settings().iK;
  // The first packet is acknowledged at once, yet the old gain stays in force; the reset then
  // doesn't bring the half set into force either.
  EXPECT_EQ(answer(kWrite0), kAckWrite0);
  EXPECT_FLOAT_EQ(board.settings().iK, k);
  EXPECT_EQ(answer(kReset), kAckReset);
  EXPECT_FLOAT_EQ(board.settings().iK, k);
}

TEST_F(BoardWire, MeasurementSendsOneSamplePerPeriodThenTheEndMarker) {
  const uint64_t period = static_cast<uint64_t>(board.periodSeconds() * 1e6);
  // The decoder only receives here, so its staging has no line behind it.
  TxStaging unused;
  Min decoder{unused};
  kestrion::test::FrameLog log;
  decoder.setSink(&log);
  auto decode = [&](const Bytes& bytes) { kestrion::test::feed(decoder, bytes); };

  decode(answer(kMeasure3));  // sample 0 goes out with the request
  ASSERT_EQ(log.frames.size(), 1u);
  EXPECT_EQ(log.frames[0].id, 0);
  EXPECT_EQ(log.frames[0].control, 0x35);
  EXPECT_EQ(board.nextEventUs(), period);

  // One microsecond early gives nothing, which pins sample 1 to exactly one period after the
  // request.
  board.advanceTo(period - 1);
  EXPECT_TRUE(board.takeOutput().empty());
  board.advanceTo(period);
  decode(board.takeOutput());
  ASSERT_EQ(log.frames.size(), 2u);
  EXPECT_EQ(log.frames[1].id, 1);

  // The third and last sample falls due two periods after the request, and the end marker leaves
  // in the same output, which takes the log from two frames to four.
  board.advanceTo(2 * period);
  Bytes last = board.takeOutput();
  ASSERT_GE(last.size(), kEndMarker.size());
  EXPECT_EQ(Bytes(last.end() - kEndMarker.size(), last.end()), kEndMarker);
  decode(last);
  ASSERT_EQ(log.frames.size(), 4u);
  EXPECT_EQ(log.frames[2].id, 2);
  EXPECT_TRUE(board.idle());
  EXPECT_EQ(board.nextEventUs(), NO_EVENT);
}

}  // namespace
}  // namespace kestrion::sim::test
