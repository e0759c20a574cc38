// The sample stream: counts, full and short samples, and what a reset does.
#include <gtest/gtest.h>

#include "board_link.h"

namespace kestrion::sim::test {
namespace {

// The count travels in one byte, which cannot hold 256, so 0 stands for it; the ids then run from
// 0 to 255.
TEST(Stream, CountGivesIdsFromZeroAndACountOfZeroGives256) {
  struct Case {
    uint8_t count;
    size_t samples;
  };
  for (const Case& c : {Case{1, 1}, Case{5, 5}, Case{255, 255}, Case{0, 256}}) {
    BoardLink link;
    bool ended = false;
    const std::vector<Sample> s = measure(link, c.count, &ended);
    ASSERT_EQ(s.size(), c.samples) << int(c.count);
    for (size_t i = 0; i < s.size(); ++i) EXPECT_EQ(s[i].id, i);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(link.board.idle());
  }
}

TEST(Stream, ShortSamplesOnlyWhileDacAndWStayAsInTheLastFullOne) {
  // ON-OFF drives the DAC between two values: few full samples, many short.
  BoardLink link;
  regSettings_float s = defaultFloat();
  s.iRegul = REGUL_ONOFF;
  s.iHyst = 0.5f;
  configure(link, s);

  const std::vector<Sample> samples = measure(link, 255);
  ASSERT_EQ(samples.size(), 255u);
  EXPECT_TRUE(samples[0].full);
  int full = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    // W is constant here, so after sample 0 only a changed DAC value justifies a full sample.
    if (!samples[i].full) continue;
    ++full;
    EXPECT_NE(samples[i].dac, samples[i - 1].dac) << "full sample " << i << " repeats the DAC";
  }
  // The upper bound proves that short samples prevail: fewer than 100 of the 254 after the first
  // may be full.
  EXPECT_GE(full, 2);
  EXPECT_LT(full, 100);
  EXPECT_EQ(samples[0].w, 850);
}

TEST(Stream, NegativeSetpointGoesOutAsSignedTwelveBits) {
  BoardLink link;
  regSettings_float s = defaultFloat();
  s.iW = -3.0f;
  configure(link, s);
  const std::vector<Sample> samples = measure(link, 10);
  ASSERT_FALSE(samples.empty());
  // -3 V * 170 = -510. Without sign extension the twelve bits would read as 4096 - 510 = 3586.
  EXPECT_EQ(samples[0].w, -510);
  EXPECT_LT(volts(samples.back().adc), 0.0);
}

TEST(Stream, ResetStopsTheStream) {
  BoardLink link;
  kestrion::test::FrameLog log;
  link.host.setSink(&log);
  const uint8_t count = 100;
  // The low bits of the command give the number of data bytes, here one: the count.
  link.host.min_tx_frame(0, &count, CMD_MEASURE_HT | 1);
  // Sample 0 leaves at once and samples 1 to 10 a period apart, which makes 11. The extra half
  // period keeps the check clear of a sample's due time.
  link.pump(static_cast<uint64_t>(link.board.periodSeconds() * 1e6 * 10.5));
  ASSERT_EQ(samplesOf(log.frames).size(), 11u);

  log.frames.clear();
  link.host.min_tx_frame(0, nullptr, CMD_RESET_COMM);
  link.pump();
  ASSERT_EQ(log.frames.size(), 1u);
  EXPECT_EQ(log.frames[0], (Frame{0, 0x71, {0x60}}));
  EXPECT_TRUE(link.board.idle());
  // An event still pending would let the stopped stream send again later.
  EXPECT_EQ(link.board.nextEventUs(), NO_EVENT);
}

TEST(Stream, EachMeasurementStartsFromRest) {
  BoardLink link;
  const std::vector<Sample> first = measure(link, 50);
  const std::vector<Sample> second = measure(link, 50);
  ASSERT_EQ(first.size(), 50u);
  ASSERT_EQ(second.size(), 50u);
  // 2047 is 0 V, although the first measurement left the output away from rest. Equal traces show
  // that no plant or regulator state carries over.
  EXPECT_EQ(second[0].adc, 2047);
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].adc, second[i].adc) << i;
}

}  // namespace
}  // namespace kestrion::sim::test
