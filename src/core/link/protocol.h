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
// - Names: the request functions (regSetup*), the handlers
//   (regFrameReceived*), the hook min_frame_received and every state field
//   below keep the names of the board's protocol, as its firmware and its
//   documentation spell them, so that a trace of either side reads alike.
//
// States. There is no state variable: the current handler and cmDone
// together are the state, as on the board.
//   Idle       ResetComm handler, cmDone true. Nothing is open. The board's
//              reset acknowledgement changes nothing; any other frame is
//              answered with a reset frame (Resetting).
//   Resetting  ResetComm handler, cmDone false. A reset frame is out; its
//              acknowledgement (control 0x71, id 0, payload 0x60) makes the
//              protocol Idle and posts MSG_PROTO_IDLE; any other frame sends
//              the reset again.
//   Reading    GetSettings handler. cmDone stays as it was until the board's
//              first accepted answer, then false. Settings frames 1 and 2
//              (7 bytes each) are acknowledged; frame 2 posts MSG_REG_GET
//              and ends the read (Idle).
//   Writing    SetSettings handler, cmDone false. Each acknowledged packet
//              sends the next; the last acknowledgement ends the write
//              (Idle). A refusal once the board has taken part resets it
//              (Resetting).
//   Measuring  Measure handler, cmDone false. Sample frames fill
//              MeasDataBuff by frame id; the end marker (no payload, id 255)
//              posts the buffer and resets the board (Resetting).
// The communication thread starts a request only while cmDone is true
// (Idle, or a read the board never answered, which the request replaces);
// a request that comes while cmDone is false is dropped and the board reset
// (Resetting). resetToInitial makes any state Idle.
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

  // The handler of the next frame from the board; with cmDone, the state.
  Handler min_frame_received = &Protocol::regFrameReceivedResetComm;
  // No transaction open: false from a request (or a read's first answer)
  // until its end, when MSG_PROTO_IDLE is posted.
  bool cmDone = true;
  // The command the board's data frames of this exchange carry (control bits
  // 6-4); a read's frames are taken only with it.
  unsigned char expCmd = CMD_GET_SETTINGS;
  // The frame id expected next from the board: acknowledgements and data
  // frames count up from 0 within an exchange.
  int expdID = 0;
  // An acknowledgement of the host's last frame is still awaited.
  bool expdAck = false;
  // The board has taken part in the open exchange (answered it at least
  // once); only then does a refusal reset the board.
  bool regCmEstbl = false;
  // The settings packet being written (0 or 1), and how many the write has
  // (2; 0 outside a write).
  int pcktTxBuffPos = 0;
  int pcktTxBuffNum = 0;
  // The write's two settings packets, copied when it is requested.
  packet packetTxBuff[2] = {};
  // The 14-byte settings image of a read, from its frames 1 and 2.
  unsigned char regSettingsBuff[SETTINGS_IMAGE_LEN] = {};

  // The measurement's samples by frame id; a copy is posted after every
  // full sample and at the end marker.
  MeasData MeasDataBuff[MEAS_BUFF_LEN] = {};
  // The DAC value and setpoint of the latest full sample, which a short
  // sample (ADC alone) borrows.
  MeasData MeasDataTmp = {};
  // Added to a sample's frame id for its time: one more each time id 255
  // passes, so the time counts on past 255 (in 8 bits).
  unsigned timeOffset = 0;

  // Packs and unpacks the settings image; remembers the value it leaves out.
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
