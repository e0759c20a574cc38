// What each fault mode does to the board's output on the wire.
#include <gtest/gtest.h>

#include <algorithm>

#include "board_link.h"

namespace kestrion::sim::test {
namespace {

// Compares the frames a board sends under a fault with those of a fault-free board given the same
// request. Each such answer comes from a new board whose events are run on, so later samples are
// included, and decode() turns the bytes into frames. Noise and a cut stream are also checked in
// the raw bytes, where decoding would hide them. The stray-frame tests instead move one board's
// clock by hand, and the last test covers the fault names.
const Bytes kReadRequest = {0xAA, 0xAA, 0xAA, 0x00, 0x10, 0x10, 0x10, 0x55};
const Bytes kMeasure3 = {0xAA, 0xAA, 0xAA, 0x00, 0x31, 0x03, 0x65, 0x34, 0x55};

const Frame kAckRead{0, 0x71, {0x10}};

// Uses a new codec for each call, so no partial frame carries over. Damaged or unfinished frames
// just don't appear in the result.
std::vector<Frame> decode(const Bytes& bytes) {
  TxStaging unused;
  Min min{unused};
  kestrion::test::FrameLog log;
  min.setSink(&log);
  kestrion::test::feed(min, bytes);
  return log.frames;
}

// The board's whole answer to `request`, running its events to the end.
Bytes answer(Board& board, const Bytes& request) {
  board.receive(request.data(), request.size());
  Bytes out = board.takeOutput();
  // The cap ends the loop even for a board that always has another event due. Three samples need
  // two steps, as sample 0 goes out with the request.
  for (int i = 0; i < 10 && board.nextEventUs() != NO_EVENT; ++i) {
    board.advanceTo(board.nextEventUs());
    const Bytes more = board.takeOutput();
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

Bytes cleanAnswer(const Bytes& request) {
  Board board;
  return answer(board, request);
}

Bytes faultyAnswer(Fault fault, unsigned nth, const Bytes& request) {
  BoardOptions options;
  options.fault = fault;
  options.nth = nth;
  Board board(options);
  return answer(board, request);
}

TEST(Faults, OnTheWire) {
  const std::vector<Frame> read = decode(cleanAnswer(kReadRequest));
  const std::vector<Frame> meas = decode(cleanAnswer(kMeasure3));
  // The read stops after the ack and data frame 1, because nothing acknowledges that frame; the
  // measurement gives samples 0 to 2 and the end marker.
  ASSERT_EQ(read.size(), 2u);
  ASSERT_EQ(meas.size(), 4u);
  auto without = [](std::vector<Frame> frames, size_t index) {
    frames.erase(frames.begin() + index);
    return frames;
  };

  EXPECT_TRUE(faultyAnswer(Fault::Silent, 1, kReadRequest).empty());
  // nth counts from 1 and the index from 0, so nth 2 removes entry 1.
  EXPECT_EQ(decode(faultyAnswer(Fault::DropFrame, 2, kReadRequest)), without(read, 1));
  EXPECT_EQ(decode(faultyAnswer(Fault::DropFrame, 2, kMeasure3)), without(meas, 1));
  EXPECT_EQ(decode(faultyAnswer(Fault::CorruptFrame, 1, kReadRequest)), without(read, 0));
  EXPECT_EQ(decode(faultyAnswer(Fault::CorruptFrame, 4, kMeasure3)), without(meas, 3));
  EXPECT_EQ(decode(faultyAnswer(Fault::AckWrongId, 1, kReadRequest))[0], (Frame{1, 0x71, {0x10}}));
  EXPECT_EQ(decode(faultyAnswer(Fault::AckWrongCommand, 1, kReadRequest))[0],
            (Frame{0, 0x71, {0x30}}));
  // The answer holds a single ack, so there is no second one to alter.
  EXPECT_EQ(decode(faultyAnswer(Fault::AckWrongId, 2, kReadRequest)), read);
  EXPECT_EQ(decode(faultyAnswer(Fault::NoEndMarker, 1, kMeasure3)), without(meas, 3));

  const Bytes noisy = faultyAnswer(Fault::Noise, 1, kReadRequest);
  EXPECT_EQ(decode(noisy), read);
  // Three noise bytes for each of the two frames.
  EXPECT_EQ(noisy.size(), cleanAnswer(kReadRequest).size() + 2 * 3);
  EXPECT_NE(noisy[0], 0xAA);
  EXPECT_EQ(Bytes(noisy.begin() + 3, noisy.begin() + 6), (Bytes{0xAA, 0xAA, 0xAA}));

  // Cut after one whole sample: the next frame stops after its control byte.
  const Bytes cut = faultyAnswer(Fault::CutStream, 1, kMeasure3);
  EXPECT_EQ(decode(cut), std::vector<Frame>(meas.begin(), meas.begin() + 1));
  EXPECT_EQ(Bytes(cut.end() - 5, cut.end() - 1), (Bytes{0xAA, 0xAA, 0xAA, 0x01}));
  // Only the command bits are compared, since the length bits differ between full and short
  // samples.
  EXPECT_EQ(cut.back() & 0xF0, CMD_MEASURE_HT);
}

BoardOptions strayEvery(unsigned periodMs) {
  BoardOptions options;
  options.fault = Fault::StrayWhileIdle;
  options.strayPeriodMs = periodMs;
  return options;
}

TEST(Faults, StrayFramesComeWhileIdleOnly) {
  Board board(strayEvery(100));
  board.advanceTo(99'999);
  EXPECT_TRUE(board.takeOutput().empty());
  // Strays fall due at 100,000 and 200,000 us.
  board.advanceTo(200'000);
  const std::vector<Frame> strays = decode(board.takeOutput());
  ASSERT_EQ(strays.size(), 2u);
  EXPECT_EQ(strays[0].id, 1);
  EXPECT_EQ(strays[0].control, 0x17);

  // A measurement keeps them away until it ends.
  const uint8_t count = 10;
  const Bytes measure = {0xAA, 0xAA, 0xAA, 0x00, 0x31, 0x0A, 0x6C, 0x3B, 0x55};
  board.receive(measure.data(), measure.size());
  // The last of ten samples is due nine periods after the request, so ten periods cover the whole
  // run and its end marker.
  board.advanceTo(200'000 + static_cast<uint64_t>(board.periodSeconds() * 1e6 * count));
  const std::vector<Frame> during = decode(board.takeOutput());
  EXPECT_EQ(during.size(), count + 1u);
  EXPECT_TRUE(
      std::none_of(during.begin(), during.end(), [](const Frame& f) { return f.control == 0x17; }));
}

// A period of 0 counts as 1 ms: the board still goes on in time.
TEST(Faults, AStrayPeriodOfZeroSendsOneFrameAMillisecond) {
  Board board(strayEvery(0));
  board.advanceTo(10'000);
  const std::vector<Frame> strays = decode(board.takeOutput());
  EXPECT_EQ(strays.size(), 10u);
  EXPECT_EQ(board.nextEventUs(), 11'000u);
}

TEST(Faults, NamesRoundTrip) {
  // The list is written out by hand: a new mode is covered only once it is added here.
  for (Fault f : {Fault::None, Fault::Silent, Fault::DropFrame, Fault::CorruptFrame, Fault::Noise,
                  Fault::StrayWhileIdle, Fault::AckWrongId, Fault::AckWrongCommand,
                  Fault::NoEndMarker, Fault::CutStream}) {
    Fault back = Fault::None;
    ASSERT_TRUE(faultByName(faultName(f), &back)) << faultName(f);
    EXPECT_EQ(back, f);
  }
  Fault unchanged = Fault::Noise;
  EXPECT_FALSE(faultByName("bogus", &unchanged));
  EXPECT_EQ(unchanged, Fault::Noise);
}

}  // namespace
}  // namespace kestrion::sim::test
