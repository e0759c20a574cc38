// Board protocol: the transactions with the board (reset, read and write the
// settings, the step-response measurement) and the sample stream.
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

#include "link/codec.h"
#include "link/window_post.h"
#include "model/board_records.h"
#include "model/settings_image.h"

namespace kestrion {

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

  // A short sample posts nothing of its own: it shows with the next full
  // sample or the end marker. When the line has gone quiet in a measurement
  // the communication thread calls this, which posts the samples that wait,
  // so that a lost end marker loses none of those that came.
  void postWaitingSamples();
  // Short samples of the running measurement wait for a post.
  bool samplesWaiting() const {
    return samplesWaiting_ && min_frame_received == &Protocol::regFrameReceivedMeasure;
  }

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
  // Posts a copy of the sample buffer; nothing waits after it.
  void postSamples();
  // Short samples arrived since the last post of the measurement.
  bool samplesWaiting_ = false;
};

}  // namespace kestrion
