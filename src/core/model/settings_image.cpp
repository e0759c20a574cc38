// Packing of a fixed-point parameter set into the 14-byte settings image
// and back.
#include "model/settings_image.h"

#include <cstring>

#include "model/board_records.h"
#include "model/settings.h"
#include "model/settings_fields.h"

namespace kestrion {

namespace {

constexpr uint8_t kSignFlag = 0x40;
constexpr int kPacketBytes = SETTINGS_IMAGE_LEN / 2;

// Two 12-bit values in three bytes, upper bits first.
void putPair(uint8_t* at, unsigned first, unsigned second) {
  at[0] = static_cast<uint8_t>(first >> 4);
  at[1] = static_cast<uint8_t>(((first & 0x0F) << 4) | ((second >> 8) & 0x0F));
  at[2] = static_cast<uint8_t>(second);
}

uint16_t firstOfPair(const uint8_t* at) {
  return static_cast<uint16_t>((at[0] << 4) | (at[1] >> 4));
}
uint16_t secondOfPair(const uint8_t* at) {
  return static_cast<uint16_t>(((at[1] & 0x0F) << 8) | at[2]);
}

}  // namespace

void SettingsImage::regCreatRegSetBuff(packet* packets, const regSettings_frac* aRegSettings) {
  const regSettings_frac& s = *aRegSettings;
  const auto regul = static_cast<uint8_t>(s.iRegul);
  uint8_t image[SETTINGS_IMAGE_LEN];

  image[0] = static_cast<uint8_t>((regul & ~kSignFlag) | (s.iW < 0 ? kSignFlag : 0));
  // W as 12-bit two's complement: its low 12 bits, whatever its sign.
  putPair(&image[1], static_cast<unsigned>(s.iW) & 0xFFF, s.iTvz);
  // Ti and the hysteresis share a slot; the one left out is remembered.
  if (carriesHysteresis(s.iRegul)) {
    putPair(&image[4], s.iK, s.iHyst);
    tmpTi = s.iTi;
  } else {
    putPair(&image[4], s.iK, s.iTi);
    tmpHyst = s.iHyst;
  }
  putPair(&image[7], s.iTd, s.iN);
  putPair(&image[10], s.iBeta, s.iAwindup);
  image[13] = static_cast<uint8_t>(s.iFltr);

  for (int i = 0; i < 2; ++i) {
    packets[i].iControl = CMD_SET_SETTINGS | kPacketBytes;
    std::memcpy(packets[i].iData, &image[i * kPacketBytes], kPacketBytes);
  }
}

void SettingsImage::regParsRegParseBuf(regSettings_frac* aRegSettings,
                                       const unsigned char* aRegSettingsBuff) {
  const uint8_t* b = aRegSettingsBuff;
  regSettings_frac& s = *aRegSettings;

  s.iRegul = static_cast<int8_t>(b[0] & 0x0F);
  // The sign flag alone decides the sign of the 12-bit W.
  const int32_t w = firstOfPair(&b[1]);
  s.iW = (b[0] & kSignFlag) != 0 ? w - 4096 : w;
  s.iTvz = secondOfPair(&b[1]);
  s.iK = firstOfPair(&b[4]);
  if (carriesHysteresis(static_cast<int8_t>(b[0]))) {
    s.iHyst = secondOfPair(&b[4]);
    s.iTi = tmpTi;
  } else {
    s.iTi = secondOfPair(&b[4]);
    s.iHyst = tmpHyst;
  }
  s.iTd = firstOfPair(&b[7]);
  s.iN = secondOfPair(&b[7]);
  s.iBeta = firstOfPair(&b[10]);
  s.iAwindup = secondOfPair(&b[10]);
  s.iFltr = b[13];
}

}  // namespace kestrion
