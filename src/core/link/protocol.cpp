// Board transactions (reset, read, write) and the step-response sample stream.
//
// The host drives every exchange: a request function sets the state, points
// min_frame_received at the transaction's handler and sends the first frame;
// the handler takes each valid frame from the decoder, answers or ignores it,
// and at the end points the hook back at the reset handler.
#include "link/protocol.h"

#include <cstdlib>
#include <cstring>

#include "model/settings.h"

namespace kestrion {

namespace {

constexpr uint8_t CTRL_ACK = CMD_ACK | 1;                // 0x71
constexpr uint8_t CTRL_MEASURE_HT = CMD_MEASURE_HT | 1;  // 0x31
constexpr int SETTINGS_FRAME_LEN = 7;
constexpr int FULL_SAMPLE_LEN = 5;
constexpr int SHORT_SAMPLE_LEN = 2;
constexpr unsigned char LAST_SAMPLE_ID = 255;

uint8_t payloadLength(unsigned char aControl) {
  return aControl & 0x0F;
}

// The 12-bit value in the high nibbles of a pair: bits 11-4 from the first
// byte's both nibbles, bits 3-0 from the second byte's high nibble.
uint16_t highTwelve(const unsigned char* b) {
  return static_cast<uint16_t>((b[0] << 4) | (b[1] >> 4));
}

}  // namespace

void Protocol::setBusy() {
  cmDone = false;
}

void Protocol::setIdle(unsigned char aCompleted) {
  const bool becameIdle = !cmDone;
  cmDone = true;
  if (becameIdle) poster_.UiSendProtoIdle(aCompleted);
}

void Protocol::frameReceived(uint8_t* buffer, uint8_t control, uint8_t id) {
  (this->*min_frame_received)(buffer, control, id);
}

void Protocol::resetToInitial() {
  // cmDone is set directly: a lost port is not a completed transaction, so
  // no idle notice goes out. MeasDataBuff keeps the last measurement, and the
  // settings image keeps the values it remembers, as after any transaction.
  setExchange(CMD_GET_SETTINGS, &Protocol::regFrameReceivedResetComm, false);
  cmDone = true;
  std::memset(packetTxBuff, 0, sizeof packetTxBuff);
  std::memset(regSettingsBuff, 0, sizeof regSettingsBuff);
  MeasDataTmp = MeasData{};
  timeOffset = 0;
}

// ---- Reset handshake ----

void Protocol::setExchange(unsigned char aCommand, Handler aHandler, bool aAwaitAck) {
  regCmEstbl = false;
  expdID = 0;
  expCmd = aCommand;
  expdAck = aAwaitAck;
  pcktTxBuffPos = 0;
  pcktTxBuffNum = 0;
  min_frame_received = aHandler;
}

void Protocol::regSetupResetBoard() {
  setExchange(CMD_RESET_COMM, &Protocol::regFrameReceivedResetComm, true);
  setBusy();
  min_.min_tx_frame(0, nullptr, CMD_RESET_COMM);
}

void Protocol::regFrameReceivedResetComm(unsigned char* aBuf, unsigned char aControl,
                                         unsigned char aId) {
  // The 0xF0 mask makes bit 7 count: an acknowledgement with control 0xF1 is
  // not the board's reset acknowledgement.
  const bool resetAck = (aControl & 0xF0) == CMD_ACK && aId == 0 && payloadLength(aControl) == 1 &&
                        aBuf[0] == CMD_RESET_COMM;
  if (resetAck) {
    setIdle(CMD_RESET_COMM);
    expdAck = false;
  } else {
    regSetupResetBoard();
  }
}

// ---- Reading the settings ----

void Protocol::regSetupGetSettings() {
  // cmDone is left as it is: the handler clears it at the board's first
  // accepted answer, so a read the board never answers leaves the protocol
  // open for the next command.
  setExchange(CMD_GET_SETTINGS, &Protocol::regFrameReceivedGetSettings, true);
  min_.min_tx_frame(0, nullptr, CMD_GET_SETTINGS);
}

void Protocol::regFrameReceivedGetSettings(unsigned char* aBuf, unsigned char aControl,
                                           unsigned char aId) {
  if ((aControl & 0x70) == CMD_ACK) {
    // Any odd payload length passes here, not only 1.
    if (expdAck && aId == expdID && (aControl & 0x01) && aBuf[0] == CMD_GET_SETTINGS) {
      ++expdID;
      regCmEstbl = true;
      setBusy();
      expdAck = false;
    }
    return;
  }
  if (aId != expdID || payloadLength(aControl) != SETTINGS_FRAME_LEN || (aControl & 0x70) != expCmd)
    return;

  regCmEstbl = true;
  setBusy();
  expdAck = false;
  const unsigned char ackPayload = aControl;
  min_.min_tx_frame(aId, &ackPayload, CTRL_ACK);

  if (aId == 1) {
    std::memcpy(regSettingsBuff, aBuf, SETTINGS_FRAME_LEN);
    ++expdID;
  } else if (aId == 2) {
    std::memcpy(regSettingsBuff + SETTINGS_FRAME_LEN, aBuf, SETTINGS_FRAME_LEN);
    // The record is posted before the read ends, so that the idle notice
    // follows the result it completes. Without memory the result is lost,
    // but the read still ends.
    auto* record = static_cast<regSettings_float*>(std::calloc(1, sizeof(regSettings_float)));
    if (record) {
      regSettings_frac frac{};
      image.regParsRegParseBuf(&frac, regSettingsBuff);
      Settings_frac2float2(record, &frac);
      poster_.UiSendMessage2ui(MSG_REG_GET, record);
    }
    setExchange(CMD_RESET_COMM, &Protocol::regFrameReceivedResetComm, false);
    setIdle(CMD_GET_SETTINGS);
  }
  // Id 0 is a data frame ahead of the acknowledgement: acknowledged above,
  // its payload dropped.
}

// ---- Writing the settings ----

void Protocol::regSetupSetSettings(const packet* aPacket) {
  setExchange(CMD_SET_SETTINGS, &Protocol::regFrameReceivedSetSettings, true);
  setBusy();
  pcktTxBuffNum = 2;
  std::memcpy(packetTxBuff, aPacket, sizeof packetTxBuff);
  const packet& first = packetTxBuff[0];
  min_.min_tx_frame(static_cast<uint8_t>(expdID), first.iData, first.iControl);
}

void Protocol::regFrameReceivedSetSettings(unsigned char* aBuf, unsigned char aControl,
                                           unsigned char aId) {
  if ((aControl & 0x70) != CMD_ACK || aId != expdID || payloadLength(aControl) != 1) return;

  if (aBuf[0] != CMD_SET_SETTINGS) {
    // Abandon the write only once the board has taken part in it.
    if (regCmEstbl) regSetupResetBoard();
    return;
  }
  regCmEstbl = true;
  if (pcktTxBuffPos < pcktTxBuffNum - 1) {
    ++expdID;
    ++pcktTxBuffPos;
    const packet& next = packetTxBuff[pcktTxBuffPos];
    min_.min_tx_frame(static_cast<uint8_t>(expdID), next.iData, next.iControl);
    expdAck = true;
    return;
  }
  // Last packet acknowledged. expdID and the packet counters keep their
  // values; every request sets them again.
  min_frame_received = &Protocol::regFrameReceivedResetComm;
  expCmd = CMD_RESET_COMM;
  regCmEstbl = false;
  setIdle(CMD_SET_SETTINGS);
  expdAck = false;
}

// ---- Step-response measurement ----

void Protocol::regSetupMeasureHt(unsigned char aSamples) {
  MeasDataTmp = MeasData{};
  for (MeasData& entry : MeasDataBuff) entry.iReceived = false;
  setExchange(CMD_MEASURE_HT, &Protocol::regFrameReceivedMeasure, true);
  setBusy();
  timeOffset = 0;
  samplesWaiting_ = false;
  min_.min_tx_frame(0, &aSamples, CTRL_MEASURE_HT);
}

void Protocol::postWaitingSamples() {
  if (!samplesWaiting()) return;
  postSamples();
}

void Protocol::postSamples() {
  samplesWaiting_ = false;
  poster_.UiSendMeasMsg(MeasDataBuff);
}

void Protocol::regFrameReceivedMeasure(unsigned char* aBuf, unsigned char aControl,
                                       unsigned char aId) {
  MeasData& entry = MeasDataBuff[aId];
  const uint8_t length = payloadLength(aControl);
  if (length == FULL_SAMPLE_LEN) {
    entry.iTime = static_cast<uint8_t>(timeOffset + aId);
    entry.iAdcVal = highTwelve(aBuf);
    entry.iDacVal = static_cast<uint16_t>(((aBuf[1] & 0x0F) << 8) | aBuf[2]);
    const uint16_t w = highTwelve(aBuf + 3);
    // Bit 7 of byte 3 is the sign of the 12-bit setpoint.
    entry.iW = static_cast<int16_t>((aBuf[3] & 0x80) ? (w | 0xF000) : w);
    entry.iReceived = true;
    MeasDataTmp.iDacVal = entry.iDacVal;
    MeasDataTmp.iW = entry.iW;
    postSamples();
    if (aId == LAST_SAMPLE_ID) ++timeOffset;
  } else if (length == SHORT_SAMPLE_LEN) {
    // A short sample carries the ADC reading alone and borrows the rest from
    // the latest full sample; it shows with the next post.
    entry.iAdcVal = highTwelve(aBuf);
    entry.iTime = static_cast<uint8_t>(timeOffset + aId);
    entry.iDacVal = MeasDataTmp.iDacVal;
    entry.iW = MeasDataTmp.iW;
    entry.iReceived = true;
    samplesWaiting_ = true;
    if (aId == LAST_SAMPLE_ID) ++timeOffset;
  } else if (length == 0 && aId == LAST_SAMPLE_ID) {
    regSetupResetBoard();
    postSamples();
  }
}

}  // namespace kestrion
