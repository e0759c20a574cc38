// The SIM port's read semantics and timing, on a clock the test moves.
#include "sim/sim_port.h"

#include <gtest/gtest.h>

#include "common/fakes.h"
#include "sim/board.h"

namespace kestrion::sim::test {
namespace {

using kestrion::test::Bytes;

class FakeClock : public Clock {
 public:
  uint64_t nowUs() override { return now; }
  uint64_t now = 1'000'000;
};

class RecordingHost : public SerialHost {
 public:
  void min_rx_byte(uint8_t byte) override { received.push_back(byte); }
  void notify(const char*) override {}
  void readFailed() override { ++failures; }
  Bytes received;
  int failures = 0;
};

const Bytes kReset = {0xAA, 0xAA, 0xAA, 0x00, 0x60, 0x60, 0x60, 0x55};
constexpr size_t kAckLength = 9;        // AA AA AA 00 71 60 43 D1 55
constexpr double kByteUs = 1e6 / 5600;  // one byte at 56000 baud
constexpr uint64_t kAckUs = uint64_t(kAckLength * kByteUs) + 1;

class SimPortTiming : public ::testing::Test {
 protected:
  void SetUp() override {
    port.attach(&host);
    ASSERT_EQ(port.RS232Open("SIM"), 0);
    port.RS232StartReadEvent();
  }
  void write(const Bytes& b) { ASSERT_EQ(port.RS232Write(b.data(), b.size()), 0); }
  void at(uint64_t usSinceStart) { clock.now = start + usSinceStart; }

  FakeClock clock;
  const uint64_t start = clock.now;
  SimPort port{&clock};
  RecordingHost host;
};

TEST_F(SimPortTiming, AnswersArriveOnlyThroughReads) {
  write(kReset);
  EXPECT_TRUE(host.received.empty());
  at(1'000'000);
  ASSERT_TRUE(port.readSignalled());
  EXPECT_EQ(port.RS232Read(), 0);
  EXPECT_EQ(host.received.size(), kAckLength);
  EXPECT_EQ(host.received[5], 0x60);
}

TEST_F(SimPortTiming, ReadEndsTwentyMillisecondsAfterTheLastByte) {
  write(kReset);
  const WaitSource w = port.waitSource();
  EXPECT_EQ(w.handle, -1);
  EXPECT_EQ(w.dueInMs, int((kAckUs + 20'000 + 999) / 1000));

  at(kAckUs + 20'000 - 200);
  EXPECT_FALSE(port.readSignalled());
  at(kAckUs + 20'000);
  EXPECT_TRUE(port.readSignalled());
  EXPECT_EQ(port.RS232Read(), 0);
  EXPECT_EQ(host.received.size(), kAckLength);
  // The next read waits its full 420 ms for bytes that never come.
  EXPECT_EQ(port.waitSource().dueInMs, 420);
}

TEST_F(SimPortTiming, ReadEndsOnThirtyTwoBytes) {
  // Four resets in one write: four acks, 36 bytes back to back.
  Bytes four;
  for (int i = 0; i < 4; ++i) four.insert(four.end(), kReset.begin(), kReset.end());
  write(four);
  const uint64_t byte32 = uint64_t(32 * kByteUs) + 1;
  at(byte32 - 300);
  EXPECT_FALSE(port.readSignalled());
  at(byte32);
  ASSERT_TRUE(port.readSignalled());
  port.RS232Read();
  EXPECT_EQ(host.received.size(), 32u);
  // The rest comes with the next read, once the line has been quiet 20 ms.
  at(uint64_t(36 * kByteUs) + 20'000 + 1);
  ASSERT_TRUE(port.readSignalled());
  port.RS232Read();
  EXPECT_EQ(host.received.size(), 36u);
}

TEST_F(SimPortTiming, AQuietReadEndsAfter420Milliseconds) {
  EXPECT_EQ(port.waitSource().dueInMs, 420);
  at(419'000);
  EXPECT_FALSE(port.readSignalled());
  EXPECT_EQ(port.waitSource().dueInMs, 1);
  at(420'000);
  EXPECT_TRUE(port.readSignalled());
  EXPECT_EQ(port.RS232Read(), 0);
  EXPECT_TRUE(host.received.empty());
  EXPECT_EQ(port.waitSource().dueInMs, 420);
}

TEST_F(SimPortTiming, SamplesFollowTheBoardsPeriodOnTheClock) {
  const uint64_t period = uint64_t(port.board().periodSeconds() * 1e6);
  const Bytes measure2 = {0xAA, 0xAA, 0xAA, 0x00, 0x31, 0x02, 0x64, 0x33, 0x55};
  write(measure2);
  // The wait wakes for the first sample's read, well before the second.
  EXPECT_LT(port.waitSource().dueInMs, int(period / 1000));
  at(period - 100);
  ASSERT_TRUE(port.readSignalled());
  port.RS232Read();
  const size_t firstSample = host.received.size();
  EXPECT_GT(firstSample, 0u);
  // The second sample and the end marker only once a period has passed.
  EXPECT_LE(port.waitSource().dueInMs, 1);
  at(period + 25'000);
  ASSERT_TRUE(port.readSignalled());
  port.RS232Read();
  EXPECT_GT(host.received.size(), firstSample + 8);
  EXPECT_TRUE(port.board().idle());
}

TEST(SimPort, TimeScaleRunsTheBoardFaster) {
  FakeClock clock;
  SimPort port{&clock, 4.0};
  RecordingHost host;
  port.attach(&host);
  ASSERT_EQ(port.RS232Open("SIM"), 0);
  port.RS232StartReadEvent();
  const uint64_t period = uint64_t(port.board().periodSeconds() * 1e6);
  const Bytes measure2 = {0xAA, 0xAA, 0xAA, 0x00, 0x31, 0x02, 0x64, 0x33, 0x55};
  port.RS232Write(measure2.data(), measure2.size());
  clock.now += period / 4 + 1;
  port.readSignalled();
  EXPECT_TRUE(port.board().idle());
}

TEST(SimPort, OpenCloseAndReadsOnAClosedPort) {
  FakeClock clock;
  SimPort port{&clock};
  RecordingHost host;
  port.attach(&host);
  EXPECT_EQ(port.RS232CheckInit(), 1);
  EXPECT_EQ(port.RS232Read(), 1);
  EXPECT_EQ(port.RS232Write(kReset.data(), kReset.size()), 1);
  EXPECT_EQ(port.waitSource().dueInMs, -1);
  EXPECT_EQ(port.RS232Open("anything"), 0);
  EXPECT_EQ(port.RS232Open("SIM"), 1);
  EXPECT_EQ(port.RS232CheckInit(), 0);

  // Answers still on the line when the port closes are lost.
  port.RS232StartReadEvent();
  port.RS232Write(kReset.data(), kReset.size());
  port.RS232Close();
  port.RS232Close();
  EXPECT_EQ(port.RS232CheckInit(), 1);
  port.RS232StartReadEvent();
  EXPECT_EQ(host.failures, 1);
  ASSERT_EQ(port.RS232Open("SIM"), 0);
  port.RS232StartReadEvent();
  clock.now += 500'000;
  ASSERT_TRUE(port.readSignalled());
  port.RS232Read();
  EXPECT_TRUE(host.received.empty());
}

}  // namespace
}  // namespace kestrion::sim::test
