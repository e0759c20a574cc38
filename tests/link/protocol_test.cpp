// The board protocol run with the real codec against a scripted board over
// in-memory pipes.
#include "link/protocol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "common/board_script.h"
#include "model/settings.h"

namespace kestrion {
namespace {

using test::answerAsBoard;
using test::BytePipe;
using test::Frame;
using test::fullSample;
using test::kPsdImage;
using test::PipeWriter;
using test::ScriptedBoard;
using test::WindowChannel;

// The upper half of the control byte is the command and the lower half the payload length, so 0x60
// is a reset with no payload. The edge table expects this frame wherever the host gives up an
// exchange and starts over.
const Frame kResetFrame{0, 0x60, {}};

enum class State { Idle, Resetting, Reading, Writing, Measuring };

// The protocol has no state variable of its own: the state is read from which handler
// `min_frame_received` points at. Idle and Resetting share one handler, so `cmDone` tells them
// apart. An unknown handler fails the test but still yields one of those two states.
State stateOf(const Protocol& p) {
  if (p.min_frame_received == &Protocol::regFrameReceivedGetSettings) return State::Reading;
  if (p.min_frame_received == &Protocol::regFrameReceivedSetSettings) return State::Writing;
  if (p.min_frame_received == &Protocol::regFrameReceivedMeasure) return State::Measuring;
  EXPECT_EQ(p.min_frame_received, &Protocol::regFrameReceivedResetComm);
  return p.cmDone ? State::Idle : State::Resetting;
}

// Joins the host side and the scripted board through two pipes. Requests go from `proto` through
// `min`, `staging` and `hostPort` into `hostToBoard`; answers come back through `boardToHost`, and
// `pump` feeds them to `min`, which calls `proto`. Results for the UI collect in `toUi`. Members
// are initialised from ones declared above them, so their order must stay.
class ProtocolTest : public ::testing::Test {
 protected:
  // `proto` needs `min` to be constructed, so `min` cannot be given its sink until both exist.
  ProtocolTest() { min.setSink(&proto); }

  // Runs both sides until neither has anything left to read.
  void pump() {
    // An answer can make the host send again, which gives the board more to read, so one round is
    // not enough; the loop ends when both pipes are empty after a round.
    while (!hostToBoard.empty() || !boardToHost.empty()) {
      board.step();
      for (uint8_t b : boardToHost.read()) min.min_rx_byte(b);
    }
  }
  // Plays a frame the board sends of its own accord and lets the host react. Unless a test sets
  // `respond`, the board gives no answers, so a reset sent in reaction stays unacknowledged and
  // the state remains Resetting.
  void fromBoard(const Frame& f) {
    board.send(f.id, f.control, f.payload);
    pump();
  }
  // Forgets what has been sent and posted so far (freeing posted blocks).
  void clearRecords() {
    // Bytes still in the pipes must reach the board first, or a request made during setup would
    // turn up later among the frames the test checks.
    pump();
    board.frames.clear();
    for (const Message& m : toUi.messages) releasePayload(Direction::ToUi, m);
    toUi.messages.clear();
  }
  // Holds the frames the board has already read and decoded; what is still in the pipe shows up
  // after a `pump`.
  const std::vector<Frame>& sent() const { return board.frames; }

  WindowChannel toUi;
  UiPoster poster{toUi};
  BytePipe hostToBoard, boardToHost;
  PipeWriter hostPort{hostToBoard};
  TxStaging staging{&hostPort};
  Min min{staging};
  Protocol proto{min, poster};
  ScriptedBoard board{hostToBoard, boardToHost};
  // Control 0x27 is the write command 0x20 with seven payload bytes. The two payloads differ so
  // that a test can tell which packet went out.
  packet packets[2] = {{0x27, {1, 2, 3, 4, 5, 6, 7}}, {0x27, {8, 9, 10, 11, 12, 13, 14}}};
};

void expectSameSettings(const regSettings_float& a, const regSettings_float& b) {
  EXPECT_EQ(a.iRegul, b.iRegul);
  // `iRegul` is compared apart from these because it is not a float and cannot share the member
  // pointer type. Exact comparison is right here, as both sides come from the same conversion of
  // the same bytes.
  const float regSettings_float::*fields[] = {
      &regSettings_float::iW,    &regSettings_float::iTvz,  &regSettings_float::iK,
      &regSettings_float::iTi,   &regSettings_float::iTd,   &regSettings_float::iN,
      &regSettings_float::iBeta, &regSettings_float::iFltr, &regSettings_float::iAwindup,
      &regSettings_float::iHyst};
  for (auto field : fields) EXPECT_EQ(a.*field, b.*field);
}

// ---- Main paths ----

TEST_F(ProtocolTest, ResetHandshakeEndsIdleWithOneIdleNotice) {
  board.respond = answerAsBoard;
  proto.regSetupResetBoard();
  EXPECT_EQ(stateOf(proto), State::Resetting);
  pump();
  // One inner vector means the whole frame must leave in a single write to the port, not byte by
  // byte.
  const std::vector<std::vector<uint8_t>> wire = {{0xAA, 0xAA, 0xAA, 0x00, 0x60, 0x60, 0x60, 0x55}};
  EXPECT_EQ(hostPort.writes, wire);
  EXPECT_EQ(stateOf(proto), State::Idle);
  ASSERT_EQ(toUi.ids(), std::vector<unsigned>{MSG_PROTO_IDLE});
  EXPECT_EQ(toUi.messages[0].wParam, 0x60u) << "the notice names what ended";
}

TEST_F(ProtocolTest, ReadAcknowledgesEachFrameAndPostsTheSettingsThenIdle) {
  board.respond = answerAsBoard;
  proto.regSetupGetSettings();
  EXPECT_TRUE(proto.cmDone) << "the read request leaves cmDone as it was";
  pump();

  // An acknowledgement is 0x70 plus length 1. It repeats the id of the frame it answers and
  // carries that frame's full control byte, 0x17, and not just the command 0x10.
  const std::vector<Frame> expected = {{0, 0x10, {}}, {1, 0x71, {0x17}}, {2, 0x71, {0x17}}};
  EXPECT_EQ(sent(), expected);
  // Two data frames of seven bytes, ids 1 and 2, fill the 14 bytes in order.
  EXPECT_EQ(std::vector<uint8_t>(proto.regSettingsBuff, proto.regSettingsBuff + 14), kPsdImage);
  EXPECT_EQ(stateOf(proto), State::Idle);
  EXPECT_EQ(proto.expCmd, CMD_RESET_COMM);

  // The result first, then the notice that the protocol is idle.
  ASSERT_EQ(toUi.ids(), (std::vector<unsigned>{MSG_REG_GET, MSG_PROTO_IDLE}));
  EXPECT_EQ(toUi.messages[1].wParam, 0x10u);
  // The expected values are parsed from the image by a separate `SettingsImage`, so a difference
  // points at the transfer or at the posted copy.
  regSettings_frac frac{};
  SettingsImage().regParsRegParseBuf(&frac, kPsdImage.data());
  regSettings_float want{};
  Settings_frac2float2(&want, &frac);
  expectSameSettings(*reinterpret_cast<regSettings_float*>(toUi.messages[0].lParam), want);
}

TEST_F(ProtocolTest, WriteSendsBothPacketsAndEndsIdleWithoutResult) {
  // Parsing the image and building packets from the result must give the same bytes back: bytes 0
  // to 6 in the first packet, 7 to 13 in the second. That is what the checks below rely on.
  regSettings_frac frac{};
  proto.image.regParsRegParseBuf(&frac, kPsdImage.data());
  proto.image.regCreatRegSetBuff(packets, &frac);
  board.respond = answerAsBoard;
  proto.regSetupSetSettings(packets);
  std::memset(packets, 0, sizeof packets);  // the protocol keeps its own copy
  pump();

  ASSERT_EQ(hostPort.writes.size(), 2u);
  const std::vector<uint8_t> firstWire = {0xAA, 0xAA, 0xAA, 0x00, 0x27, 0x01, 0x0A, 0xA0,
                                          0x1A, 0x06, 0x00, 0x80, 0x9A, 0x73, 0x55};
  EXPECT_EQ(hostPort.writes[0], firstWire);
  // The first packet is checked as raw bytes, the second as the board decoded it; its id 1 shows
  // that it followed the acknowledgement of id 0.
  EXPECT_EQ(sent()[1], (Frame{1, 0x27, {kPsdImage.begin() + 7, kPsdImage.end()}}));
  EXPECT_EQ(stateOf(proto), State::Idle);
  ASSERT_EQ(toUi.ids(), std::vector<unsigned>{MSG_PROTO_IDLE});
  EXPECT_EQ(toUi.messages[0].wParam, 0x20u);
}

TEST_F(ProtocolTest, MeasurementOf255SamplesPostsASnapshotAfterEachFullSampleAndAtTheEnd) {
  board.respond = answerAsBoard;
  proto.regSetupMeasureHt(255);
  pump();

  // The request carries the count as its one payload byte. The reset is the host's reaction to the
  // end marker.
  EXPECT_EQ(sent(), (std::vector<Frame>{{0, 0x31, {255}}, kResetFrame}));
  EXPECT_EQ(stateOf(proto), State::Idle) << "the board acknowledged the reset after the end";
  // 255 full samples give a post each, the end marker gives one more and the idle notice makes
  // 257.
  ASSERT_EQ(toUi.messages.size(), 257u);
  EXPECT_EQ(toUi.messages.back().id, MSG_PROTO_IDLE);

  // The posted blocks are all still alive while their addresses are collected, so no address can
  // be reused and 256 different ones mean 256 allocations.
  std::set<uintptr_t> blocks;
  for (int k = 0; k <= 255; ++k) {
    const Message& m = toUi.messages[k];
    ASSERT_EQ(m.id, MSG_MEAS_HT);
    EXPECT_EQ(m.lParam, 0u);
    blocks.insert(m.wParam);
    const auto* copy = reinterpret_cast<const MeasData*>(m.wParam);
    // Post k follows sample k and so has entries 0 to k filled. Post 255 comes from the end marker
    // and adds no sample, hence the limit of 254.
    const int last = std::min(k, 254);  // the final post repeats the last state
    for (int i = 0; i <= last; ++i) {
      ASSERT_TRUE(copy[i].iReceived) << "post " << k << " entry " << i;
      // The three values run differently so that swapped fields would show: sample 0 is 0, 4095
      // and -128, sample 254 is 4064, 3841 and 126.
      EXPECT_EQ(copy[i].iAdcVal, (i * 16) & 0xFFF);
      EXPECT_EQ(copy[i].iDacVal, 4095 - i);
      EXPECT_EQ(copy[i].iW, i - 128);
      EXPECT_EQ(copy[i].iTime, i);
    }
    // Later entries must still be empty, which proves that the copy was taken at the time of the
    // post and not after the measurement.
    for (int i = last + 1; i < 256; ++i) ASSERT_FALSE(copy[i].iReceived) << k << " " << i;
  }
  EXPECT_EQ(blocks.size(), 256u) << "every post is a block of its own";
  // The receiver frees what it gets, so the protocol's own buffer must not be among the posted
  // blocks.
  EXPECT_EQ(blocks.count(reinterpret_cast<uintptr_t>(proto.MeasDataBuff)), 0u);
}

// ---- One table of the protocol's edge cases ----

enum class Start { Idle, Resetting, ReadSent, ReadAcked, WriteFirst, WriteSecond, Measuring };

// One row feeds a single frame into a prepared state and gives the complete outcome. `expectSent`
// and `expectPosts` hold the reaction to that frame alone, since the traffic of the setup is
// cleared before. An empty `expectSent` does not mean that the frame was accepted; the id and
// `cmDone` tell that.
struct EdgeCase {
  const char* what;
  Start setup;
  // Most states look at the command through the mask 0x70. While reading, 0x97 & 0x70 is 0x10, so
  // the frame counts as read data and its acknowledgement repeats 0x97. While writing, 0xF1 passes
  // as 0x71. In the idle state the same 0xF1 is refused and leads to a reset.
  Frame incoming;
  std::vector<Frame> expectSent;
  State expectState;
  // Not implied by the state: a read that the board has not yet answered is Reading with `cmDone`
  // still true.
  bool expectDone;
  int expectId;
  std::vector<unsigned> expectPosts;
};

const std::vector<uint8_t> kSeven = {1, 2, 3, 4, 5, 6, 7};

// clang-format off
// what, start, frame from the board, frames the host sends, state, cmDone, expdID, posts
const EdgeCase kEdgeCases[] = {
    {"idle: reset ack changes nothing", Start::Idle,
     {0, 0x71, {0x60}}, {}, State::Idle, true, 0, {}},
    {"idle: ack with bit 7 set is refused", Start::Idle,
     {0, 0xF1, {0x60}}, {kResetFrame}, State::Resetting, false, 0, {}},
    {"idle: reset ack with id 1", Start::Idle,
     {1, 0x71, {0x60}}, {kResetFrame}, State::Resetting, false, 0, {}},
    {"idle: reset ack of length 2", Start::Idle,
     {0, 0x72, {0x60, 0}}, {kResetFrame}, State::Resetting, false, 0, {}},
    {"idle: stray data frame", Start::Idle,
     {2, 0x17, kSeven}, {kResetFrame}, State::Resetting, false, 0, {}},
    {"resetting: ack makes idle", Start::Resetting,
     {0, 0x71, {0x60}}, {}, State::Idle, true, 0, {MSG_PROTO_IDLE}},
    {"resetting: ack of another command", Start::Resetting,
     {0, 0x71, {0x10}}, {kResetFrame}, State::Resetting, false, 0, {}},
    {"reading: odd ack length 3 accepted", Start::ReadSent,
     {0, 0x73, {0x10, 0, 0}}, {}, State::Reading, false, 1, {}},
    {"reading: ack of another command", Start::ReadSent,
     {0, 0x71, {0x20}}, {}, State::Reading, true, 0, {}},
    {"reading: data id 1 before the ack", Start::ReadSent,
     {1, 0x17, kSeven}, {}, State::Reading, true, 0, {}},
    {"reading: data id 0 acked and dropped", Start::ReadSent,
     {0, 0x17, kSeven}, {{0, 0x71, {0x17}}}, State::Reading, false, 0, {}},
    {"reading: repeated ack once accepted", Start::ReadAcked,
     {1, 0x71, {0x10}}, {}, State::Reading, false, 1, {}},
    {"reading: data of length 6", Start::ReadAcked,
     {1, 0x16, {1, 2, 3, 4, 5, 6}}, {}, State::Reading, false, 1, {}},
    {"reading: data of the write command", Start::ReadAcked,
     {1, 0x27, kSeven}, {}, State::Reading, false, 1, {}},
    {"reading: bit 7 outside the 0x70 mask", Start::ReadAcked,
     {1, 0x97, kSeven}, {{1, 0x71, {0x97}}}, State::Reading, false, 2, {}},
    {"reading: data id 2 ahead of id 1", Start::ReadAcked,
     {2, 0x17, kSeven}, {}, State::Reading, false, 1, {}},
    {"writing: ack of length 3", Start::WriteFirst,
     {0, 0x73, {0x20, 0, 0}}, {}, State::Writing, false, 0, {}},
    {"writing: first ack of another command", Start::WriteFirst,
     {0, 0x71, {0x10}}, {}, State::Writing, false, 0, {}},
    {"writing: ack with the wrong id", Start::WriteFirst,
     {1, 0x71, {0x20}}, {}, State::Writing, false, 0, {}},
    {"writing: bit 7 outside the 0x70 mask", Start::WriteFirst,
     {0, 0xF1, {0x20}}, {{1, 0x27, {8, 9, 10, 11, 12, 13, 14}}}, State::Writing, false, 1, {}},
    {"writing: later ack of another command", Start::WriteSecond,
     {1, 0x71, {0x10}}, {kResetFrame}, State::Resetting, false, 0, {}},
    {"writing: last ack ends silently", Start::WriteSecond,
     {1, 0x71, {0x20}}, {}, State::Idle, true, 1, {MSG_PROTO_IDLE}},
    {"writing: ack of the earlier packet again", Start::WriteSecond,
     {0, 0x71, {0x20}}, {}, State::Writing, false, 1, {}},
    {"measuring: length 0 with id 254", Start::Measuring,
     {254, 0x30, {}}, {}, State::Measuring, false, 0, {}},
    {"measuring: end marker whatever its command", Start::Measuring,
     {255, 0xF0, {}}, {kResetFrame}, State::Resetting, false, 0, {MSG_MEAS_HT}},
    {"measuring: ack of the request", Start::Measuring,
     {0, 0x71, {0x30}}, {}, State::Measuring, false, 0, {}},
    {"measuring: length 3", Start::Measuring,
     {3, 0x33, {1, 2, 3}}, {}, State::Measuring, false, 0, {}},
};
// clang-format on

void PrintTo(const EdgeCase& c, std::ostream* os) {
  *os << c.what;
}

class ProtocolEdgeTest : public ProtocolTest, public ::testing::WithParamInterface<EdgeCase> {
 protected:
  // Reaches each state through the protocol's own calls and real frames instead of setting its
  // fields, so the fields agree with each other as they would in use.
  void enter(Start s) {
    switch (s) {
      // A newly built protocol is already idle.
      case Start::Idle:
        break;
      case Start::Resetting:
        proto.regSetupResetBoard();
        break;
      case Start::ReadSent:
        proto.regSetupGetSettings();
        break;
      // The acknowledgement is what makes the read busy: `cmDone` turns false and the next
      // expected id becomes 1.
      case Start::ReadAcked:
        proto.regSetupGetSettings();
        fromBoard({0, 0x71, {0x10}});
        break;
      case Start::WriteFirst:
        proto.regSetupSetSettings(packets);
        break;
      // The acknowledgement of packet 0 makes the host send packet 1, so this state waits for an
      // acknowledgement with id 1.
      case Start::WriteSecond:
        proto.regSetupSetSettings(packets);
        fromBoard({0, 0x71, {0x20}});
        break;
      case Start::Measuring:
        proto.regSetupMeasureHt(10);
        break;
    }
    // Drops the request sent on the way here and frees any posted block.
    clearRecords();
  }
};

TEST_P(ProtocolEdgeTest, FrameInState) {
  const EdgeCase& c = GetParam();
  SCOPED_TRACE(c.what);
  enter(c.setup);
  fromBoard(c.incoming);
  EXPECT_EQ(sent(), c.expectSent);
  EXPECT_EQ(stateOf(proto), c.expectState);
  EXPECT_EQ(proto.cmDone, c.expectDone);
  EXPECT_EQ(proto.expdID, c.expectId);
  EXPECT_EQ(toUi.ids(), c.expectPosts);
}

INSTANTIATE_TEST_SUITE_P(Table, ProtocolEdgeTest, ::testing::ValuesIn(kEdgeCases));

// ---- Sequences the table cannot show ----

TEST_F(ProtocolTest, UnansweredReadLeavesTheNextCommandFree) {
  proto.regSetupGetSettings();
  proto.regSetupGetSettings();
  // Neither read was acknowledged, so `cmDone` is still true and the write takes over the handler.
  // All three frames carry id 0, as every exchange starts counting anew.
  proto.regSetupSetSettings(packets);
  pump();
  EXPECT_EQ(sent(), (std::vector<Frame>{{0, 0x10, {}}, {0, 0x10, {}}, {0, 0x27, kSeven}}));
  EXPECT_EQ(stateOf(proto), State::Writing);
}

TEST_F(ProtocolTest, DataFrameBeforeTheAckLeavesTheReadOpenAndBusy) {
  proto.regSetupGetSettings();
  // Id 0 is not a data id the read accepts, since the data starts at 1. The frame is acknowledged
  // and dropped, yet it already makes the protocol busy.
  fromBoard({0, 0x17, kSeven});
  fromBoard({0, 0x71, {0x10}});  // refused: the data frame already cleared expdAck
  EXPECT_EQ(stateOf(proto), State::Reading);
  EXPECT_FALSE(proto.cmDone);
  EXPECT_EQ(proto.expdID, 0);
  EXPECT_TRUE(toUi.messages.empty());
}

TEST_F(ProtocolTest, SamplesDecodeFullAndShortFrames) {
  struct Row {
    uint8_t id, control;
    std::vector<uint8_t> payload;
    uint16_t adc, dac;
    int16_t w;
  };
  // A full sample packs three 12-bit values into five bytes: 12 34 56 78 9A gives 0x123, 0x456 and
  // 0x789, and the last half byte is ignored. A short one has just the first value, so AB CF gives
  // 0xABC, and it takes the other two from the last full sample. The third value is signed: 0xFFF
  // is -1, 0x800 is -2048 and 0x7FF is 2047.
  const Row rows[] = {
      {0, 0x32, {0x11, 0x10}, 0x111, 0, 0},  // short before any full sample
      {1, 0x35, {0x12, 0x34, 0x56, 0x78, 0x9A}, 0x123, 0x456, 0x789},
      {2, 0x32, {0xAB, 0xCF}, 0xABC, 0x456, 0x789},  // borrows from the full one
      {3, 0x35, {0, 0, 0, 0xFF, 0xF0}, 0, 0, -1},
      {4, 0x35, {0, 0, 0, 0x80, 0x00}, 0, 0, -2048},
      {5, 0x35, {0, 0, 0, 0x7F, 0xF0}, 0, 0, 2047},
      {6, 0x35, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0xFFF, 0xFFF, -16},
      {7, 0x02, {0x00, 0x0F}, 0, 0xFFF, -16},  // command bits are not looked at
  };
  proto.regSetupMeasureHt(8);
  for (const Row& r : rows) fromBoard({r.id, r.control, r.payload});
  for (const Row& r : rows) {
    SCOPED_TRACE(int(r.id));
    const MeasData& e = proto.MeasDataBuff[r.id];
    EXPECT_TRUE(e.iReceived);
    EXPECT_FALSE(e.iovrsmpl);
    EXPECT_EQ(e.iAdcVal, r.adc);
    EXPECT_EQ(e.iDacVal, r.dac);
    EXPECT_EQ(e.iW, r.w);
  }
  // Rows 1, 3, 4, 5 and 6 have five bytes; the three short rows post nothing.
  EXPECT_EQ(toUi.ids(), std::vector<unsigned>(5, MSG_MEAS_HT)) << "one post per full sample";
}

TEST_F(ProtocolTest, SampleTimeWrapsAfterId255) {
  // The count goes to the board and does not limit what the host stores: even with 0 the samples
  // below are taken.
  proto.regSetupMeasureHt(0);
  fromBoard({254, 0x35, fullSample(1, 1, 1)});
  fromBoard({255, 0x35, fullSample(1, 1, 1)});
  // The time is the id plus `timeOffset`, stored before id 255 raises the offset. So this entry
  // gets 255 + 0, the next id 0 gets 0 + 1, the second 255 gets 256, which wraps to 0, and id 3
  // gets 3 + 2 = 5.
  EXPECT_EQ(proto.MeasDataBuff[255].iTime, 255);
  EXPECT_EQ(proto.timeOffset, 1u);
  fromBoard({0, 0x32, {0, 0}});
  EXPECT_EQ(proto.MeasDataBuff[0].iTime, 1);
  fromBoard({255, 0x32, {0, 0}});  // short samples count the wrap too
  EXPECT_EQ(proto.MeasDataBuff[255].iTime, 0);
  EXPECT_EQ(proto.timeOffset, 2u);
  fromBoard({3, 0x35, fullSample(1, 1, 1)});
  EXPECT_EQ(proto.MeasDataBuff[3].iTime, 5);
}

TEST_F(ProtocolTest, ShortOnlyMeasurementPostsOnceAtTheEndAndKeepsOlderEntries) {
  proto.regSetupMeasureHt(4);
  // Leaves known values in entries 0 to 3 for the second measurement to find, such as 102 and 302
  // in entry 2.
  for (uint8_t i = 0; i < 4; ++i) fromBoard({i, 0x35, fullSample(100 + i, 200 + i, 300 + i)});
  clearRecords();

  // A new start clears the received flags and the values that short samples borrow, but not the
  // stored samples. A reader must therefore go by `iReceived`, not by the values.
  proto.regSetupMeasureHt(2);
  fromBoard({0, 0x32, {0x01, 0x20}});
  fromBoard({1, 0x32, {0x01, 0x30}});
  EXPECT_TRUE(toUi.messages.empty());
  // Id 255 with no payload is the end marker, and it brings the one post that shows these short
  // samples.
  fromBoard({255, 0x30, {}});
  ASSERT_EQ(toUi.ids(), std::vector<unsigned>{MSG_MEAS_HT});

  const auto* copy = reinterpret_cast<const MeasData*>(toUi.messages[0].wParam);
  EXPECT_EQ(copy[1].iAdcVal, 0x013);
  EXPECT_EQ(copy[1].iDacVal, 0) << "no full sample yet in this measurement";
  EXPECT_EQ(copy[1].iW, 0);
  EXPECT_TRUE(copy[1].iReceived);
  EXPECT_FALSE(copy[2].iReceived);
  EXPECT_EQ(copy[2].iAdcVal, 102) << "an unfilled entry keeps the earlier measurement";
  EXPECT_EQ(copy[3].iW, 303);
}

// Short samples post nothing of their own; when the line goes quiet the
// thread asks for them, so a lost end marker loses none that came (before:
// the last short samples of such a measurement were never shown or exported).
TEST_F(ProtocolTest, WaitingShortSamplesArePostedOnceWhenAskedAndOnlyInAMeasurement) {
  proto.regSetupMeasureHt(3);
  fromBoard({0, 0x35, fullSample(100, 200, 300)});
  fromBoard({1, 0x32, {0x01, 0x20}});
  fromBoard({2, 0x32, {0x01, 0x30}});
  ASSERT_EQ(toUi.ids(), std::vector<unsigned>{MSG_MEAS_HT}) << "the full sample alone posted";

  // Stands in for the thread's call on a quiet line. It posts the whole buffer, so the copy also
  // holds entry 0, which was posted before.
  proto.postWaitingSamples();
  ASSERT_EQ(toUi.ids(), (std::vector<unsigned>{MSG_MEAS_HT, MSG_MEAS_HT}));
  const auto* copy = reinterpret_cast<const MeasData*>(toUi.messages[1].wParam);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(copy[i].iReceived) << i;
  EXPECT_EQ(copy[2].iAdcVal, 0x013);
  EXPECT_EQ(copy[2].iDacVal, 200) << "borrowed from the full sample";

  proto.postWaitingSamples();
  EXPECT_EQ(toUi.messages.size(), 2u) << "nothing new waits";

  // A short sample, then the measurement is replaced by a reset: nothing to
  // post for an exchange that is over.
  fromBoard({0, 0x32, {0x02, 0x00}});
  // The reset replaces the measurement's handler while a short sample still waits, so the call
  // after it must find nothing to do.
  proto.regSetupResetBoard();
  proto.postWaitingSamples();
  EXPECT_EQ(toUi.messages.size(), 2u);
}

TEST_F(ProtocolTest, PostedCopiesDoNotFollowTheBuffer) {
  proto.regSetupMeasureHt(1);
  fromBoard({0, 0x35, fullSample(7, 8, 9)});
  // Changes the live buffer between two posts. The first copy must keep 7, while the one made at
  // the end marker must show 4000.
  proto.MeasDataBuff[0].iAdcVal = 4000;
  fromBoard({255, 0x30, {}});
  ASSERT_EQ(toUi.messages.size(), 2u);
  EXPECT_EQ(reinterpret_cast<const MeasData*>(toUi.messages[0].wParam)[0].iAdcVal, 7);
  EXPECT_EQ(reinterpret_cast<const MeasData*>(toUi.messages[1].wParam)[0].iAdcVal, 4000);
}

TEST_F(ProtocolTest, RefusedPostsFreeTheirBlocks) {
  // Under LSan a block the poster kept after a refused post is a leak.
  toUi.accept = false;
  board.respond = answerAsBoard;
  // A refused post must not hold up the exchange: both the read and the measurement still run to
  // their end, and the state is Idle afterwards.
  proto.regSetupGetSettings();
  pump();
  proto.regSetupMeasureHt(3);
  pump();
  poster.UiSendCreateMsgBox("notice\n");
  EXPECT_TRUE(toUi.messages.empty());
  EXPECT_EQ(stateOf(proto), State::Idle);
}

TEST_F(ProtocolTest, ResetToInitialRestoresStartStateButKeepsTheSamples) {
  proto.regSetupMeasureHt(1);
  // Id 255 raises `timeOffset` to 1 and the full sample leaves 6 as the value to borrow; both
  // would show below if the reset missed them.
  fromBoard({255, 0x35, fullSample(5, 6, 7)});
  proto.regSetupGetSettings();
  fromBoard({0, 0x71, {0x10}});
  // Stops the read halfway, with the first seven settings bytes stored and the second frame still
  // due.
  fromBoard({1, 0x17, kSeven});
  proto.regSetupSetSettings(packets);
  // Removes the traffic of the setup, so that it cannot be mistaken for something the reset
  // caused.
  clearRecords();

  proto.resetToInitial();
  WindowChannel otherUi;
  UiPoster otherPoster{otherUi};
  // A newly built protocol serves as the reference, so the test does not repeat the starting
  // values. It has a channel of its own to keep its posts out of `toUi`.
  const Protocol fresh{min, otherPoster};
  EXPECT_EQ(proto.min_frame_received, fresh.min_frame_received);
  EXPECT_EQ(proto.cmDone, fresh.cmDone);
  EXPECT_EQ(proto.expCmd, fresh.expCmd);
  EXPECT_EQ(proto.expdID, fresh.expdID);
  EXPECT_EQ(proto.expdAck, fresh.expdAck);
  EXPECT_EQ(proto.regCmEstbl, fresh.regCmEstbl);
  EXPECT_EQ(proto.pcktTxBuffPos, fresh.pcktTxBuffPos);
  EXPECT_EQ(proto.pcktTxBuffNum, fresh.pcktTxBuffNum);
  EXPECT_EQ(0, std::memcmp(proto.packetTxBuff, fresh.packetTxBuff, sizeof fresh.packetTxBuff));
  EXPECT_EQ(0, std::memcmp(proto.regSettingsBuff, fresh.regSettingsBuff, 14));
  EXPECT_EQ(proto.timeOffset, 0u);
  EXPECT_EQ(proto.MeasDataTmp.iDacVal, 0);
  // Checked by itself because here the reset must differ from a new object: the samples of the
  // last measurement stay available.
  EXPECT_TRUE(proto.MeasDataBuff[255].iReceived);
  EXPECT_TRUE(toUi.messages.empty()) << "a reset to the start is no completed transaction";
  EXPECT_TRUE(sent().empty());
}

}  // namespace
}  // namespace kestrion
