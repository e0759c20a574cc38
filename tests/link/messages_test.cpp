// Ownership of message payloads: releasePayload frees exactly the word that
// carries a block, and postOrRelease frees it only when the post fails.
// A missing free shows as a leak under the sanitizer build; freeing the wrong
// word frees a stack address, which aborts in any build.
#include "link/messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/fakes.h"
#include "model/settings.h"

namespace kestrion {
namespace {

using test::RecordingChannel;

enum class Block { None, InW, InL };

struct Case {
  Direction d;
  unsigned id;
  Block block;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << (c.d == Direction::ToComm ? "to comm " : "to ui ") << std::hex << c.id;
}

// A message whose block word is a fresh heap block and whose other words
// point at `notHeap`.
Message messageFor(const Case& c, int& notHeap) {
  const auto stack = reinterpret_cast<uintptr_t>(&notHeap);
  Message m{c.id, stack, stack};
  if (c.block == Block::InW) m.wParam = reinterpret_cast<uintptr_t>(std::malloc(16));
  if (c.block == Block::InL) m.lParam = reinterpret_cast<uintptr_t>(std::calloc(1, 16));
  return m;
}

class ReleaseTest : public testing::TestWithParam<Case> {};

TEST_P(ReleaseTest, FreesExactlyTheBlockWord) {
  int notHeap = 0;
  releasePayload(GetParam().d, messageFor(GetParam(), notHeap));
}

TEST_P(ReleaseTest, FailedPostFreesTheBlock) {
  int notHeap = 0;
  const Message m = messageFor(GetParam(), notHeap);
  RecordingChannel refusing(false);
  EXPECT_EQ(postOrRelease(refusing, GetParam().d, m.id, m.wParam, m.lParam), 1);
}

TEST_P(ReleaseTest, PostedMessageArrivesWholeAndStillOwned) {
  int notHeap = 0;
  const Message m = messageFor(GetParam(), notHeap);
  RecordingChannel channel;
  ASSERT_EQ(postOrRelease(channel, GetParam().d, m.id, m.wParam, m.lParam), 0);
  ASSERT_EQ(channel.posted.size(), 1u);
  const Message& got = channel.posted[0];
  EXPECT_EQ(got.id, m.id);
  EXPECT_EQ(got.wParam, m.wParam);
  EXPECT_EQ(got.lParam, m.lParam);
  // The block is still alive: the receiver writes to it and then frees it.
  if (GetParam().block == Block::InW) *reinterpret_cast<char*>(got.wParam) = 1;
  if (GetParam().block == Block::InL) *reinterpret_cast<char*>(got.lParam) = 1;
  releasePayload(GetParam().d, got);
}

INSTANTIATE_TEST_SUITE_P(Messages, ReleaseTest,
                         testing::Values(Case{Direction::ToComm, MSG_REG_SET, Block::InL},
                                         Case{Direction::ToComm, MSG_OPEN_PORT, Block::InL},
                                         Case{Direction::ToComm, MSG_REG_GET, Block::None},
                                         Case{Direction::ToComm, MSG_MEAS_HT,
                                              Block::None},  // a count
                                         Case{Direction::ToComm, MSG_MSGBOX, Block::None},
                                         Case{Direction::ToComm, WM_DESTROY_ID, Block::None},
                                         Case{Direction::ToUi, MSG_REG_GET, Block::InL},
                                         Case{Direction::ToUi, MSG_REG_SET, Block::InL},
                                         Case{Direction::ToUi, MSG_MSGBOX, Block::InL},
                                         Case{Direction::ToUi, MSG_MEAS_HT, Block::InW},
                                         Case{Direction::ToUi, MSG_OPEN_PORT, Block::None},
                                         Case{Direction::ToUi, MSG_PROTO_IDLE, Block::None},
                                         Case{Direction::ToUi, MSG_PORT_OPENED, Block::None},
                                         Case{Direction::ToUi, MSG_WAKE, Block::None}));

// The requests build their payloads by the thread's rules; a refused post
// leaves nothing allocated (a leak shows under the sanitizer build).
TEST(Requests, CarryTheirPayloadsAsTheThreadReadsThem) {
  RecordingChannel channel;
  regSettings_float settings{};
  settings.iRegul = REGUL_ONOFF;
  settings.iHyst = 0.25f;
  ASSERT_TRUE(postOpenPort(channel, "S0"));
  ASSERT_TRUE(postOpenPort(channel, "/dev/ttyUSB0"));
  ASSERT_TRUE(postSetSettings(channel, settings));
  ASSERT_TRUE(postGetSettings(channel));
  ASSERT_TRUE(postMeasure(channel, 300));
  ASSERT_EQ(channel.posted.size(), 5u);

  const char* shortName = reinterpret_cast<const char*>(channel.posted[0].lParam);
  EXPECT_EQ(channel.posted[0].id, MSG_OPEN_PORT);
  EXPECT_EQ(std::string(shortName, 8), std::string("S0\0\0\0\0\0\0", 8)) << "zero-filled to 8";
  EXPECT_STREQ(reinterpret_cast<const char*>(channel.posted[1].lParam), "/dev/ttyUSB0");

  const Message& set = channel.posted[2];
  EXPECT_EQ(set.id, MSG_REG_SET);
  const auto* copy = reinterpret_cast<const regSettings_float*>(set.lParam);
  EXPECT_NE(copy, &settings);
  EXPECT_EQ(copy->iRegul, REGUL_ONOFF);
  EXPECT_EQ(copy->iHyst, 0.25f);

  EXPECT_EQ(channel.posted[3].id, MSG_REG_GET);
  EXPECT_EQ(channel.posted[3].lParam, 0u);
  EXPECT_EQ(channel.posted[4].id, MSG_MEAS_HT);
  EXPECT_EQ(channel.posted[4].lParam, 300u) << "the count itself";
  for (const Message& m : channel.posted) releasePayload(Direction::ToComm, m);

  RecordingChannel refusing(false);
  EXPECT_FALSE(postOpenPort(refusing, "S0"));
  EXPECT_FALSE(postSetSettings(refusing, settings));
  EXPECT_FALSE(postGetSettings(refusing));
  EXPECT_FALSE(postMeasure(refusing, 1));
}

}  // namespace
}  // namespace kestrion
