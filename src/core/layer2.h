// Board protocol: the settings image, the transactions with the board and the
// step-response sample stream.
//
// Contract:
// - Errors: none are reported to the user. A frame a handler does not expect
//   is ignored or answered with the reset frame. There is no time-out: a
//   transaction the board never completes stays open until the next user
//   command, which the communication thread replaces by a reset.
// - Threading: one Protocol per communication stack, touched only on the
//   communication thread. Results leave only as heap blocks posted through
//   UiPoster.
#pragma once

#include <cstdint>

#include "UI_post.h"
#include "min.h"

namespace kestrion {

struct regSettings_frac;

// Command codes, bits 7 to 4 of a control byte; bits 3 to 0 hold the payload
// length.
constexpr uint8_t CMD_GET_SETTINGS = 0x10;
constexpr uint8_t CMD_SET_SETTINGS = 0x20;
constexpr uint8_t CMD_MEASURE_HT = 0x30;
constexpr uint8_t CMD_RESET_COMM = 0x60;
constexpr uint8_t CMD_ACK = 0x70;

// One outgoing settings frame before framing: the first (iControl & 0x0F)
// bytes of iData are sent.
struct packet {
  uint8_t iControl;
  uint8_t iData[15];
};

// One raw step-response sample.
struct MeasData {
  uint16_t iAdcVal;  // 12-bit ADC reading (measured output)
  uint8_t iTime;     // low 8 bits of timeOffset + frame id
  uint16_t iDacVal;  // 12-bit DAC value (actuator)
  int16_t iW;        // setpoint, 12-bit two's complement sign-extended
  bool iovrsmpl;     // never set
  bool iReceived;    // filled during the current measurement
};

constexpr int MEAS_BUFF_LEN = 256;

// One sample in volts, for the plot and the export.
struct floatMeasData {
  float iAdcVal;
  float iTime;
  float iDacVal;
  float iUVal;
  float iW;
  bool iovrsmpl;
  bool iReceived;
};

constexpr int SETTINGS_IMAGE_LEN = 14;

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

class Protocol : public FrameSink {
 public:
  using Handler = void (Protocol::*)(unsigned char* aBuf, unsigned char aControl,
                                     unsigned char aId);

  Protocol(Min& min, UiPoster& poster) : min_(min), poster_(poster) {}

  // Request functions; each returns once its first frame has been sent.
  void regSetupResetBoard();
  void regSetupGetSettings();
  void regSetupSetSettings(const packet* aPacket);
  void regSetupMeasureHt(unsigned char aSamples);

  // Received-frame handlers, called through min_frame_received.
  void regFrameReceivedResetComm(unsigned char* aBuf, unsigned char aControl, unsigned char aId);
  void regFrameReceivedGetSettings(unsigned char* aBuf, unsigned char aControl, unsigned char aId);
  void regFrameReceivedSetSettings(unsigned char* aBuf, unsigned char aControl, unsigned char aId);
  void regFrameReceivedMeasure(unsigned char* aBuf, unsigned char aControl, unsigned char aId);

  // FrameSink: calls the current handler, min_frame_received.
  void frameReceived(uint8_t* buffer, uint8_t control, uint8_t id) override;

  // Back to the state at program start (Idle), for a port that was lost.
  void resetToInitial();

  Handler min_frame_received = &Protocol::regFrameReceivedResetComm;
  bool cmDone = true;
  unsigned char expCmd = CMD_GET_SETTINGS;
  int expdID = 0;
  bool expdAck = false;
  bool regCmEstbl = false;
  int pcktTxBuffPos = 0;
  int pcktTxBuffNum = 0;
  packet packetTxBuff[2] = {};
  unsigned char regSettingsBuff[SETTINGS_IMAGE_LEN] = {};

  MeasData MeasDataBuff[MEAS_BUFF_LEN] = {};
  MeasData MeasDataTmp = {};
  unsigned timeOffset = 0;

  SettingsImage image;

 private:
  // The state an exchange starts from: nothing acknowledged, the first frame
  // under id 0, no settings packets, `aHandler` current; requests await an
  // acknowledgement, the ends of exchanges do not.
  void setExchange(unsigned char aCommand, Handler aHandler, bool aAwaitAck);
  void setBusy();
  // cmDone true; posts MSG_PROTO_IDLE with the command of the transaction
  // that ended when it was false.
  void setIdle(unsigned char aCompleted);

  Min& min_;
  UiPoster& poster_;
};

}  // namespace kestrion
