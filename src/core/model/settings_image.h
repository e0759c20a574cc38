// The settings image: a fixed-point parameter set packed into the 14 bytes
// the board keeps, carried in two settings frames of 7 bytes, and unpacked.
//
// Contract:
// - Errors: none; every record packs and every 14 bytes unpack.
// - Threading: one image per communication stack (it remembers the value not
//   carried), touched by one thread.
// - Names: regCreatRegSetBuff, regParsRegParseBuf, tmpTi and tmpHyst keep
//   the names of the board's settings interface.
#pragma once

#include <cstdint>

#include "model/board_records.h"

namespace kestrion {

struct regSettings_frac;

// The 14-byte settings image carried in two frames of 7 bytes. Ti and the
// hysteresis share one slot (the hysteresis for ON-OFF, Ti otherwise); the
// value not carried is remembered from the last set packed.
class SettingsImage {
 public:
  // Fills iControl (0x27) and iData[0..6] of packets[0] and packets[1].
  void regCreatRegSetBuff(packet* packets, const regSettings_frac* aRegSettings);
  // Overwrites every field of aRegSettings from the 14 bytes.
  void regParsRegParseBuf(regSettings_frac* aRegSettings, const unsigned char* aRegSettingsBuff);

  uint16_t tmpTi = 0;    // iTi of the last ON-OFF set packed
  uint16_t tmpHyst = 0;  // iHyst of the last set of any other type packed
};

}  // namespace kestrion
