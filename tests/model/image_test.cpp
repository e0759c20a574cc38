// The 14-byte settings image: packing into two packets and unpacking.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "model/board_records.h"
#include "model/settings.h"
#include "model/settings_image.h"

namespace kestrion {

// Found by argument-dependent lookup, so outside the anonymous namespace.
bool operator==(const regSettings_frac& a, const regSettings_frac& b) {
  return a.iRegul == b.iRegul && a.iW == b.iW && a.iTvz == b.iTvz && a.iK == b.iK &&
         a.iTi == b.iTi && a.iTd == b.iTd && a.iN == b.iN && a.iBeta == b.iBeta &&
         a.iFltr == b.iFltr && a.iAwindup == b.iAwindup && a.iHyst == b.iHyst;
}

void PrintTo(const regSettings_frac& s, std::ostream* os) {
  *os << "{regul " << int{s.iRegul} << " W " << s.iW << " Tvz " << s.iTvz << " K " << s.iK << " Ti "
      << s.iTi << " Td " << s.iTd << " N " << s.iN << " Beta " << s.iBeta << " Fltr " << s.iFltr
      << " Awindup " << s.iAwindup << " Hyst " << s.iHyst << "}";
}

namespace {

using Image = std::array<uint8_t, SETTINGS_IMAGE_LEN>;

//                                   regul  W     Tvz  K   Ti   Td  N    Beta Fltr Aw Hyst
const regSettings_frac kPsd = {REGUL_PSD, 170, 26, 96, 128, 32, 640, 64, 2, 0, 128};
const Image kPsdImage = {0x01, 0x0A, 0xA0, 0x1A, 0x06, 0x00, 0x80,
                         0x02, 0x02, 0x80, 0x04, 0x00, 0x00, 0x02};
const regSettings_frac kOnOff = {REGUL_ONOFF, -170, 256, 64, 200, 0, 0, 0, 0, 0, 26};
const Image kOnOffImage = {0x44, 0xF5, 0x61, 0x00, 0x04, 0x00, 0x1A,
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Packs `s` into packets whose unused bytes are marked, checks the frames'
// control bytes and that the marks survive, and returns the image.
Image pack(SettingsImage& image, const regSettings_frac& s) {
  packet packets[2];
  std::memset(packets, 0xEE, sizeof packets);
  image.regCreatRegSetBuff(packets, &s);
  Image out{};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(packets[i].iControl, 0x27);
    for (int j = 7; j < 15; ++j) EXPECT_EQ(packets[i].iData[j], 0xEE) << i << " " << j;
    std::memcpy(&out[i * 7], packets[i].iData, 7);
  }
  return out;
}

regSettings_frac unpack(SettingsImage& image, const Image& bytes) {
  regSettings_frac s;
  std::memset(&s, 0x5A, sizeof s);
  image.regParsRegParseBuf(&s, bytes.data());
  return s;
}

// Each example set packs to its image, remembers the value the image leaves
// out, and unpacks to itself.
struct Example {
  regSettings_frac set;
  Image image;
  uint16_t tmpTi;
  uint16_t tmpHyst;
};

void PrintTo(const Example& e, std::ostream* os) {
  *os << (e.set.iRegul == REGUL_ONOFF ? "ON-OFF" : "PSD");
}

class ExampleImageTest : public testing::TestWithParam<Example> {};

TEST_P(ExampleImageTest, PacksRemembersAndUnpacks) {
  const Example& e = GetParam();
  SettingsImage image;
  EXPECT_EQ(pack(image, e.set), e.image);
  EXPECT_EQ(image.tmpTi, e.tmpTi);
  EXPECT_EQ(image.tmpHyst, e.tmpHyst);
  EXPECT_EQ(unpack(image, e.image), e.set);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleImageTest,
                         testing::Values(Example{kPsd, kPsdImage, 0, 128},
                                         Example{kOnOff, kOnOffImage, 200, 0}));

// Each kind of set remembers only the value it leaves out, and unpacking
// the other kind supplies it.
TEST(SettingsImage, RememberedValuesSurviveTheOtherKind) {
  SettingsImage image;
  pack(image, kPsd);
  pack(image, kOnOff);
  EXPECT_EQ(image.tmpHyst, 128);
  EXPECT_EQ(image.tmpTi, 200);
  EXPECT_EQ(unpack(image, kPsdImage).iHyst, 128);
  EXPECT_EQ(unpack(image, kOnOffImage).iTi, 200);
}

TEST(SettingsImage, BeforeAnyPackTheValueLeftOutIsZero) {
  SettingsImage image;
  const regSettings_frac onOff = unpack(image, kOnOffImage);
  EXPECT_EQ(onOff.iTi, 0);
  EXPECT_EQ(onOff.iHyst, 26);
  const regSettings_frac psd = unpack(image, kPsdImage);
  EXPECT_EQ(psd.iHyst, 0);
  EXPECT_EQ(psd.iTi, 128);
}

TEST(SettingsImage, MostNegativeWKeepsItsSign) {
  SettingsImage image;
  regSettings_frac s = kPsd;
  s.iW = -2040;
  const Image bytes = pack(image, s);
  EXPECT_EQ(bytes[0], 0x41);
  EXPECT_EQ(bytes[1], 0x80);
  EXPECT_EQ(bytes[2] >> 4, 0x8);
  EXPECT_EQ(unpack(image, bytes).iW, -2040);
}

TEST(SettingsImage, OnlyTheSignFlagMakesWNegative) {
  SettingsImage image;
  Image bytes = kPsdImage;
  bytes[1] = 0x80;  // W bits 11 to 4 with bit 11 set, sign flag clear
  EXPECT_EQ(unpack(image, bytes).iW, 0x80A);
  bytes[1] = 0xFF;
  bytes[2] = 0xF0;
  EXPECT_EQ(unpack(image, bytes).iW, 4095);
}

// A 16-bit value contributes only its low 12 bits.
TEST(SettingsImage, WideValuesAreCutTo12Bits) {
  SettingsImage image;
  regSettings_frac s = kPsd;
  s.iK = 65473;  // 0xFFC1
  s.iFltr = 0x1234;
  const Image bytes = pack(image, s);
  EXPECT_EQ(bytes[4], 0xFC);
  EXPECT_EQ(bytes[5] >> 4, 0x1);
  EXPECT_EQ(bytes[13], 0x34);
  EXPECT_EQ(unpack(image, bytes).iK, 4033);
}

TEST(SettingsImage, TypeBitsOtherThanTheSignPass) {
  SettingsImage image;
  Image bytes = kPsdImage;
  bytes[0] = 0x81;
  EXPECT_EQ(unpack(image, bytes).iRegul, REGUL_PSD);

  regSettings_frac s = kPsd;
  s.iRegul = static_cast<int8_t>(0xB1);  // bits 7, 5 and 4 set, W positive
  EXPECT_EQ(pack(image, s)[0], 0xB1);
  s.iRegul = static_cast<int8_t>(0x41);  // a stray sign bit with W positive
  EXPECT_EQ(pack(image, s)[0], 0x01);
}

TEST(SettingsImage, NoTypeChosenCarriesTi) {
  SettingsImage image;
  regSettings_frac s = kPsd;
  s.iRegul = REGUL_NONE;
  s.iTi = 0xABC;
  const Image bytes = pack(image, s);
  EXPECT_EQ(bytes[5] & 0x0F, 0xA);
  EXPECT_EQ(bytes[6], 0xBC);
  EXPECT_EQ(image.tmpHyst, 128);
}

}  // namespace
}  // namespace kestrion
