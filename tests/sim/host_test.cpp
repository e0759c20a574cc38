// The host's protocol against the emulated board, through an in-memory line.
#include <gtest/gtest.h>

#include <cstring>

#include "board_link.h"
#include "link/protocol.h"
#include "link/window_post.h"

namespace kestrion::sim::test {
namespace {

// Runs the host's Protocol against the emulated board and judges each exchange by the messages
// posted for the UI and by the state on both sides. A request goes through the host codec straight
// to the board, while the answers wait until link.pump() hands them to proto, the codec's sink; so
// a test has to pump before it looks at results. Posted messages pile up in toUi for the whole
// test, and the helpers search them there.
class HostOnBoard : public ::testing::Test {
 protected:
  HostOnBoard() { link.host.setSink(&proto); }
  // The fixture releases no message before this, so tests can read posted payloads until they end.
  // The body runs while toUi still exists.
  ~HostOnBoard() override {
    for (const Message& m : toUi.posted) releasePayload(Direction::ToUi, m);
  }

  int posts(unsigned id) const {
    int n = 0;
    for (const Message& m : toUi.posted) n += m.id == id;
    return n;
  }
  // Searches from the newest message back; null when nothing with this id was posted.
  const Message* lastPost(unsigned id) const {
    for (auto it = toUi.posted.rbegin(); it != toUi.posted.rend(); ++it) {
      if (it->id == id) return &*it;
    }
    return nullptr;
  }
  const regSettings_float* lastRead() const {
    const Message* m = lastPost(MSG_REG_GET);
    return m != nullptr ? reinterpret_cast<const regSettings_float*>(m->lParam) : nullptr;
  }
  // How many of the first `n` entries the last posted sample buffer holds.
  int samplesReceived(int n) const {
    const Message* m = lastPost(MSG_MEAS_HT);
    if (m == nullptr) return 0;
    const auto* buf = reinterpret_cast<const MeasData*>(m->wParam);
    int got = 0;
    for (int i = 0; i < n; ++i) got += buf[i].iReceived;
    return got;
  }

  BoardLink link;
  kestrion::test::RecordingChannel toUi;
  UiPoster poster{toUi};
  // Declared last because it is built from link.host and poster.
  Protocol proto{link.host, poster};
};

TEST_F(HostOnBoard, ReadBringsTheBoardsSet) {
  proto.regSetupGetSettings();
  link.pump();
  ASSERT_EQ(posts(MSG_REG_GET), 1);
  const regSettings_float* got = lastRead();
  const regSettings_float want = defaultFloat();
  EXPECT_EQ(got->iRegul, REGUL_PSD);
  EXPECT_FLOAT_EQ(got->iW, want.iW);
  EXPECT_FLOAT_EQ(got->iTvz, want.iTvz);
  EXPECT_FLOAT_EQ(got->iK, want.iK);
  EXPECT_FLOAT_EQ(got->iTi, want.iTi);
  EXPECT_FLOAT_EQ(got->iAwindup, want.iAwindup);
  EXPECT_TRUE(proto.cmDone);
  EXPECT_TRUE(link.board.idle());
}

TEST_F(HostOnBoard, WrittenSetIsInForceAndReadsBack) {
  regSettings_float s = {REGUL_ONOFF, -2.0f, 0.05f, 1, 0, 0, 0, 0, 0, 0, 0.3f};
  regSettings_frac frac = {};
  Settings_float2frac(&frac, &s);
  packet packets[2] = {};
  proto.image.regCreatRegSetBuff(packets, &frac);
  // Converts back so that s holds the values after packing; the comparisons below then don't
  // depend on 0.05 or 0.3 surviving the rounding.
  Settings_frac2float2(&s, &frac);
  proto.regSetupSetSettings(packets);
  link.pump();
  EXPECT_TRUE(proto.cmDone);
  // The board's image is 14 bytes, seven from each packet in order.
  EXPECT_EQ(std::memcmp(link.board.image(), packets[0].iData, 7), 0);
  EXPECT_EQ(std::memcmp(link.board.image() + 7, packets[1].iData, 7), 0);
  EXPECT_FLOAT_EQ(link.board.settings().iHyst, s.iHyst);

  proto.regSetupGetSettings();
  link.pump();
  ASSERT_EQ(posts(MSG_REG_GET), 1);
  EXPECT_EQ(lastRead()->iRegul, REGUL_ONOFF);
  EXPECT_FLOAT_EQ(lastRead()->iW, s.iW);
  EXPECT_FLOAT_EQ(lastRead()->iTvz, s.iTvz);
  EXPECT_FLOAT_EQ(lastRead()->iHyst, s.iHyst);
}

TEST_F(HostOnBoard, MeasurementFillsTheBufferAndEndsIdle) {
  proto.regSetupMeasureHt(255);
  link.pump();
  EXPECT_EQ(samplesReceived(255), 255);
  // Entry 255 is the one after the last sample, so it must stay unmarked.
  EXPECT_FALSE(proto.MeasDataBuff[255].iReceived);
  // The end marker made the host reset, and the board acknowledged it.
  EXPECT_TRUE(proto.cmDone);
  const MeasData& last = proto.MeasDataBuff[254];
  // 2047 counts stand for 0 V and 170 counts for 1 V, so 5 V is 2897. The setpoint has no offset:
  // 5 * 170 = 850.
  EXPECT_NEAR((last.iAdcVal - 2047) / 170.0, 5.0, 0.25);
  EXPECT_EQ(last.iW, 850);
}

enum class Exchange { Read, Measure };

struct FaultCase {
  const char* name;
  Fault fault;
  // Counted from 1. For a dropped or corrupted frame in a read, 1 is the ack and 2 and 3 are the
  // data frames; in a measurement 5 hits sample 4, as samples start at 0.
  unsigned nth;
  Exchange exchange;
  bool completes;   // the exchange under the fault still ends normally
  bool clearFirst;  // the fault must go before the board can answer again
};

// Each fault spoils (or not) one exchange; a reset then brings the host and
// the board back, and a read works again.
TEST_F(HostOnBoard, RecoveryByResetFromEachFault) {
  const FaultCase cases[] = {
      {"silent read", Fault::Silent, 1, Exchange::Read, false, true},
      {"silent measurement", Fault::Silent, 1, Exchange::Measure, false, true},
      {"read ack dropped", Fault::DropFrame, 1, Exchange::Read, false, false},
      {"data frame 1 dropped", Fault::DropFrame, 2, Exchange::Read, false, false},
      {"data frame 2 dropped", Fault::DropFrame, 3, Exchange::Read, false, false},
      {"sample 4 dropped", Fault::DropFrame, 5, Exchange::Measure, false, false},
      {"read ack corrupted", Fault::CorruptFrame, 1, Exchange::Read, false, false},
      {"sample 2 corrupted", Fault::CorruptFrame, 3, Exchange::Measure, false, false},
      {"noise, read", Fault::Noise, 1, Exchange::Read, true, false},
      {"noise, measurement", Fault::Noise, 1, Exchange::Measure, true, false},
      {"stray frames while idle", Fault::StrayWhileIdle, 1, Exchange::Read, true, false},
      {"ack with wrong id", Fault::AckWrongId, 1, Exchange::Read, false, false},
      {"ack naming another command", Fault::AckWrongCommand, 1, Exchange::Read, false, false},
      {"no end marker", Fault::NoEndMarker, 1, Exchange::Measure, false, false},
      {"stream cut off", Fault::CutStream, 10, Exchange::Measure, false, false},
  };
  // More than the ten whole samples that arrive before the stream is cut.
  constexpr int kSamples = 40;
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    BoardOptions options;
    options.fault = c.fault;
    options.nth = c.nth;
    link.board.setFault(options);

    // Messages of earlier cases are still in toUi, so only the increase counts.
    const int readsBefore = posts(MSG_REG_GET);
    if (c.exchange == Exchange::Read) {
      proto.regSetupGetSettings();
    } else {
      proto.regSetupMeasureHt(kSamples);
    }
    link.pump();
    // A measurement needs both conditions: without the end marker all 40 samples arrive but cmDone
    // stays false.
    const bool completed = c.exchange == Exchange::Read
                               ? posts(MSG_REG_GET) == readsBefore + 1
                               : samplesReceived(kSamples) == kSamples && proto.cmDone;
    EXPECT_EQ(completed, c.completes);

    // A silent board would not acknowledge the reset either. In the other cases the fault stays
    // set through the reset and the read after it.
    if (c.clearFirst) link.board.setFault({});
    proto.regSetupResetBoard();
    link.pump();
    EXPECT_TRUE(proto.cmDone);

    const int readsAfterFault = posts(MSG_REG_GET);
    proto.regSetupGetSettings();
    link.pump();
    ASSERT_EQ(posts(MSG_REG_GET), readsAfterFault + 1);
    EXPECT_FLOAT_EQ(lastRead()->iK, defaultFloat().iK);
    link.board.setFault({});
  }
}

}  // namespace
}  // namespace kestrion::sim::test
