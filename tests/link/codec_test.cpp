// The frame codec: checksum, encoder with stuffing, transmit staging and the
// receive state machine.
#include "link/codec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "common/fakes.h"
#include "link/serial_port.h"

namespace kestrion {
namespace {

using test::Bytes;
using test::feed;
using test::Frame;
using test::FrameLog;
using test::RecordingPort;

// A codec wired to a recording port and a frame log.
struct Codec {
  Codec() { min.setSink(&log); }
  RecordingPort port;
  TxStaging staging{&port};
  Min min{staging};
  FrameLog log;

  Bytes encode(const Frame& f) {
    port.writes.clear();
    min.min_tx_frame(f.id, f.payload.empty() ? nullptr : f.payload.data(), f.control);
    EXPECT_EQ(port.writes.size(), 1u);
    return port.writes.empty() ? Bytes{} : port.writes.front();
  }
};

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// --- checksum --------------------------------------------------------------

struct ChecksumCase {
  Bytes bytes;
  uint16_t sum;
};

void PrintTo(const ChecksumCase& c, std::ostream* os) {
  *os << "bytes";
  char text[4];
  for (uint8_t b : c.bytes) {
    std::snprintf(text, sizeof text, " %02X", b);
    *os << text;
  }
}

class ChecksumTest : public testing::TestWithParam<ChecksumCase> {};

// Where the single fold and the OR differ from textbook Fletcher-16 (01 FF
// gives 0x0201 there), and two ordinary inputs.
TEST_P(ChecksumTest, BothSidesAndTheBufferFormAgree) {
  const ChecksumCase& c = GetParam();
  EXPECT_EQ(minChecksum(c.bytes.data(), static_cast<int>(c.bytes.size())), c.sum);

  Codec codec;
  Min& m = codec.min;
  m.fletcher16_tx_init();
  m.fletcher16_rx_init();
  for (uint8_t b : c.bytes) {
    m.fletcher16_tx_step(b);
    m.fletcher16_rx_step(b);
  }
  EXPECT_EQ(m.fletcher16_tx_finalize(), c.sum);
  EXPECT_EQ(m.fletcher16_rx_finalize(), c.sum);
}

INSTANTIATE_TEST_SUITE_P(Examples, ChecksumTest,
                         testing::Values(ChecksumCase{{0x01, 0xFF}, 0x0100},
                                         ChecksumCase{{0x00, 0x60}, 0x6060},
                                         ChecksumCase{{'a', 'b', 'c'}, 0x4C27}));

// --- example frames, both directions ----------------------------------------

struct WireCase {
  Frame frame;
  Bytes wire;
};

const WireCase kExamples[] = {
    {{0x00, 0x60, {}}, {0xAA, 0xAA, 0xAA, 0x00, 0x60, 0x60, 0x60, 0x55}},
    {{0x00, 0x10, {}}, {0xAA, 0xAA, 0xAA, 0x00, 0x10, 0x10, 0x10, 0x55}},
    {{0x01, 0x71, {0x17}}, {0xAA, 0xAA, 0xAA, 0x01, 0x71, 0x17, 0xFC, 0x89, 0x55}},
    {{0x00, 0x27, {0x01, 0x0A, 0xA0, 0x1A, 0x06, 0x00, 0x80}},
     {0xAA, 0xAA, 0xAA, 0x00, 0x27, 0x01, 0x0A, 0xA0, 0x1A, 0x06, 0x00, 0x80, 0x9A, 0x73, 0x55}},
    {{0xAA, 0x02, {0xAA, 0xAA}},
     {0xAA, 0xAA, 0xAA, 0xAA, 0x02, 0xAA, 0xAA, 0x55, 0xB1, 0x01, 0x55}},
    {{0x00, 0x33, {0xAA, 0xAA, 0xAA}},
     {0xAA, 0xAA, 0xAA, 0x00, 0x33, 0xAA, 0xAA, 0x55, 0xAA, 0xCC, 0x33, 0x55}},
    // Checksum 0xAAAA: the first 55 is a stuff byte, the second the end byte.
    {{0x47, 0x71, {0xF1}}, {0xAA, 0xAA, 0xAA, 0x47, 0x71, 0xF1, 0xAA, 0xAA, 0x55, 0x55}},
};

void PrintTo(const WireCase& c, std::ostream* os) {
  PrintTo(c.frame, os);
}

class ExampleFrameTest : public testing::TestWithParam<WireCase> {};

TEST_P(ExampleFrameTest, EncodesByteForByteInOneWrite) {
  Codec codec;
  EXPECT_EQ(codec.encode(GetParam().frame), GetParam().wire);
  EXPECT_EQ(codec.staging.RS232PacketLen, 0);
}

TEST_P(ExampleFrameTest, DecodesToOneFrameWithIdAndControlInPlace) {
  Codec codec;
  feed(codec.min, GetParam().wire);
  ASSERT_EQ(codec.log.frames.size(), 1u);
  EXPECT_EQ(codec.log.frames[0], GetParam().frame);
  EXPECT_EQ(codec.min.rx_frame_state, RX_HUNT);
}

// Bytes that do not end in 0xAA leave the next header intact.
TEST_P(ExampleFrameTest, DecodesAfterLeadingBytesNotEndingInAA) {
  Codec codec;
  feed(codec.min, concat({{0x12, 0xAA, 0x55}, GetParam().wire}));
  ASSERT_EQ(codec.log.frames.size(), 1u);
  EXPECT_EQ(codec.log.frames[0], GetParam().frame);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleFrameTest, testing::ValuesIn(kExamples));

// --- decoder sequences -------------------------------------------------------

const Bytes kAck = {0xAA, 0xAA, 0xAA, 0x01, 0x71, 0x17, 0xFC, 0x89, 0x55};
const Frame kAckFrame = {0x01, 0x71, {0x17}};

struct SequenceCase {
  const char* name;
  Bytes stream;
  std::vector<Frame> delivered;
};

void PrintTo(const SequenceCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameSequenceTest : public testing::TestWithParam<SequenceCase> {};

TEST_P(FrameSequenceTest, DeliversExactlyTheseFrames) {
  Codec codec;
  feed(codec.min, GetParam().stream);
  EXPECT_EQ(codec.log.frames, GetParam().delivered);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, FrameSequenceTest,
    testing::Values(
        // One 0xAA before a header completes it early: the frame is read one
        // byte late and fails; the same frame right after is delivered.
        SequenceCase{"OneAABeforeHeader", concat({{0xAA}, kAck}), {}},
        SequenceCase{"RepeatAfterLostOne", concat({{0xAA}, kAck, kAck}), {kAckFrame}},
        SequenceCase{
            "CutAfterPayload",
            concat({{0xAA, 0xAA, 0xAA, 0x00, 0x27, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07},
                    kAck}),
            {kAckFrame}},
        SequenceCase{"PayloadAltered",
                     concat({{0xAA, 0xAA, 0xAA, 0x01, 0x71, 0x16, 0xFC, 0x89, 0x55}, kAck}),
                     {kAckFrame}},
        SequenceCase{"EndAltered",
                     concat({{0xAA, 0xAA, 0xAA, 0x01, 0x71, 0x17, 0xFC, 0x89, 0x00}, kAck}),
                     {kAckFrame}},
        SequenceCase{"BadByteAfterTwoAA", {0xAA, 0xAA, 0xAA, 0x01, 0xAA, 0xAA, 0x17}, {}},
        SequenceCase{"TwoFramesBackToBack", concat({kAck, kAck}), {kAckFrame, kAckFrame}}),
    [](const testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

// Only a frame whose checksum fails counts as corrupted: a cut frame, a bad
// end byte or noise is not one the board's answer could be told by.
TEST(FrameDecoder, CountsTheFramesDroppedForTheirChecksum) {
  Codec codec;
  feed(codec.min, kAck);
  feed(codec.min, {0xAA, 0xAA, 0xAA, 0x01, 0x71, 0x17, 0xFC, 0x89, 0x00});  // end altered
  feed(codec.min, {0x55, 0xAA, 0xAA, 0x55});
  EXPECT_EQ(codec.min.rx_checksum_failures, 0u);
  feed(codec.min, {0xAA, 0xAA, 0xAA, 0x01, 0x71, 0x16, 0xFC, 0x89, 0x55});  // payload altered
  feed(codec.min, {0xAA, 0xAA, 0xAA, 0x01, 0x71, 0x17, 0xFC, 0x88, 0x55});  // checksum altered
  EXPECT_EQ(codec.min.rx_checksum_failures, 2u);
  EXPECT_EQ(codec.log.frames, std::vector<Frame>{kAckFrame});
}

TEST(FrameDecoder, HuntingIgnoresStuffAndShortRuns) {
  Codec codec;
  for (const Bytes& noise : {Bytes{0x55}, Bytes{0xAA, 0xAA, 0x55}}) {
    feed(codec.min, noise);
    EXPECT_EQ(codec.min.rx_frame_state, RX_HUNT);
    EXPECT_EQ(codec.min.rx_header_bytes_seen, 0);
  }
  feed(codec.min, kAck);
  EXPECT_EQ(codec.log.frames, std::vector<Frame>{kAckFrame});
}

TEST(FrameDecoder, ZeroLengthGoesFromControlStraightToChecksum) {
  Codec codec;
  feed(codec.min, {0xAA, 0xAA, 0xAA, 0x00, 0x60});
  EXPECT_EQ(codec.min.rx_frame_state, RX_GET_SUM_HI);
}

// A handler may send from inside the call, and the decoder is in RX_HUNT
// once it returns.
TEST(FrameDecoder, HandlerMaySendAndHuntResumesAfterIt) {
  struct Replier : FrameSink {
    explicit Replier(Min& m) : min(m) {}
    void frameReceived(uint8_t*, uint8_t, uint8_t id) override {
      stateDuringCall = min.rx_frame_state;
      min.min_tx_frame(id, nullptr, 0x60);
    }
    Min& min;
    uint8_t stateDuringCall = 0xFF;
  };
  Codec codec;
  Replier replier(codec.min);
  codec.min.setSink(&replier);
  feed(codec.min, kAck);
  EXPECT_EQ(replier.stateDuringCall, RX_GET_END);
  EXPECT_EQ(codec.min.rx_frame_state, RX_HUNT);
  ASSERT_EQ(codec.port.writes.size(), 1u);
  EXPECT_EQ(codec.port.writes[0], (Bytes{0xAA, 0xAA, 0xAA, 0x01, 0x60, 0x62, 0x61, 0x55}));
}

// --- transmit staging --------------------------------------------------------

TEST(TxStaging, SpaceCountsDownFrom33AndTheBufferHolds32) {
  RecordingPort port;
  TxStaging staging(&port);
  EXPECT_EQ(staging.min_tx_space(), 33);
  for (int i = 0; i < 40; ++i) staging.min_enque_byte(static_cast<unsigned char>(i));
  EXPECT_EQ(staging.RS232PacketLen, 32);
  EXPECT_EQ(staging.min_tx_space(), 1);
  EXPECT_EQ(staging.RS232Packet[31], 31);
  EXPECT_EQ(staging.RS232Packet[32], 0);
}

TEST(TxStaging, FullBufferWritesNothingButEmpties) {
  RecordingPort port;
  TxStaging staging(&port);
  for (int i = 0; i < 32; ++i) staging.min_enque_byte(0x11);
  staging.min_send_frame(0x55);
  EXPECT_TRUE(port.writes.empty());
  EXPECT_EQ(staging.RS232PacketLen, 0);
}

TEST(TxStaging, ThirtyTwoByteFrameGoesOutInOneWrite) {
  RecordingPort port;
  TxStaging staging(&port);
  for (int i = 0; i < 31; ++i) staging.min_enque_byte(static_cast<unsigned char>(i));
  staging.min_send_frame(0x55);
  ASSERT_EQ(port.writes.size(), 1u);
  ASSERT_EQ(port.writes[0].size(), 32u);
  EXPECT_EQ(port.writes[0][30], 30);
  EXPECT_EQ(port.writes[0][31], 0x55);
  EXPECT_EQ(staging.RS232PacketLen, 0);
}

// Even a single staged byte keeps a frame out.
TEST(FrameEncoder, FrameWhileBytesAreStagedIsDroppedWhole) {
  Codec codec;
  codec.staging.min_enque_byte(0x12);
  codec.min.min_tx_frame(0x01, nullptr, 0x60);
  EXPECT_TRUE(codec.port.writes.empty());
  ASSERT_EQ(codec.staging.RS232PacketLen, 1);
  EXPECT_EQ(codec.staging.RS232Packet[0], 0x12);
}

// The worst case: every stuffed byte 0xAA needs 9 stuff bytes and fills the
// buffer to exactly 32.
TEST(FrameEncoder, LongestFrameFitsExactly) {
  Codec codec;
  const Frame f{0xAA, 0xAF, Bytes(15, 0xAA)};
  const Bytes wire = codec.encode(f);
  EXPECT_LE(wire.size(), 32u);
  feed(codec.min, wire);
  EXPECT_EQ(codec.log.frames, std::vector<Frame>{f});
}

// --- round trip and streams with noise --------------------------------------

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  uint8_t byte() { return static_cast<uint8_t>(rng_() & 0xFF); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  int upTo(int n) { return std::uniform_int_distribution<int>(0, n)(rng_); }

  // A frame of `length` payload bytes; `aaShare` of its bytes are 0xAA.
  Frame frame(int length, double aaShare) {
    auto pick = [&] { return chance(aaShare) ? uint8_t{0xAA} : byte(); };
    Frame f{pick(), static_cast<uint8_t>((pick() & 0xF0) | length), {}};
    for (int i = 0; i < length; ++i) f.payload.push_back(pick());
    return f;
  }

  // Noise that can neither hold a header nor end in 0xAA: the frame after it
  // is intact.
  Bytes harmlessNoise() {
    Bytes noise;
    const int n = 1 + upTo(20);
    for (int i = 0; i < n; ++i) {
      uint8_t b = chance(0.4) ? uint8_t{0xAA} : byte();
      const bool thirdAA =
          noise.size() >= 2 && noise[noise.size() - 1] == 0xAA && noise[noise.size() - 2] == 0xAA;
      const bool last = i == n - 1;
      if (b == 0xAA && (thirdAA || last)) b = 0x12;
      noise.push_back(b);
    }
    return noise;
  }

 private:
  std::mt19937 rng_;
};

bool holdsThreeAA(const Bytes& b, size_t from) {
  for (size_t i = from; i + 2 < b.size(); ++i) {
    if (b[i] == 0xAA && b[i + 1] == 0xAA && b[i + 2] == 0xAA) return true;
  }
  return false;
}

TEST(FrameRoundTrip, EveryLengthWithRandomAndAAHeavyPayloads) {
  Generator gen(2024);
  for (int length = 0; length <= MIN_MAX_PAYLOAD; ++length) {
    for (double aaShare : {0.0, 0.3, 0.9, 1.0}) {
      for (int rep = 0; rep < 20; ++rep) {
        Codec codec;
        const Frame f = gen.frame(length, aaShare);
        const Bytes wire = codec.encode(f);
        SCOPED_TRACE(testing::PrintToString(f));
        EXPECT_LE(wire.size(), 32u);
        EXPECT_FALSE(holdsThreeAA(wire, 3)) << "a header inside the frame";
        feed(codec.min, wire);
        EXPECT_EQ(codec.log.frames, std::vector<Frame>{f});
      }
    }
  }
}

// A stream of valid frames with harmless noise, cut-off frames and noise
// ending in 0xAA between them. Only the last kind costs a frame: its
// trailing 0xAA completes the next header early.
TEST(FrameStream, NoiseAndCutOffFramesBetweenValidOnes) {
  Generator gen(7);
  Codec encoder;
  Codec decoder;
  std::vector<Frame> expected;
  int lost = 0;
  for (int i = 0; i < 400; ++i) {
    bool costsNext = false;
    switch (i % 4) {
      case 0:
        break;
      case 1:
        feed(decoder.min, gen.harmlessNoise());
        break;
      case 2: {  // a frame cut short, ending in a byte other than 0xAA
        Bytes cut = encoder.encode(gen.frame(gen.upTo(15), 0.5));
        cut.resize(4 + gen.upTo(static_cast<int>(cut.size()) - 6));
        while (!cut.empty() && cut.back() == 0xAA) cut.pop_back();
        feed(decoder.min, cut);
        break;
      }
      case 3: {  // noise ending in one or two 0xAA
        Bytes noise = gen.harmlessNoise();
        noise.insert(noise.end(), 1 + gen.upTo(1), 0xAA);
        feed(decoder.min, noise);
        costsNext = true;
        break;
      }
    }
    const Frame f = gen.frame(gen.upTo(15), 0.3);
    feed(decoder.min, encoder.encode(f));
    if (costsNext) {
      ++lost;
    } else {
      expected.push_back(f);
    }
  }
  ASSERT_EQ(lost, 100);
  EXPECT_EQ(decoder.log.frames, expected);
}

}  // namespace
}  // namespace kestrion
