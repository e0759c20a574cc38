// Posting functions that the communication thread calls to reach the window.
//
// Contract:
// - Errors: a failed post is not reported to the user; the payload is freed
//   here and the result is lost. A failed allocation posts nothing.
// - Threading: called on the communication thread only; the channel's post is
//   thread-safe.
// - Names: UiSendMessage2ui, UiSendCreateMsgBox and UiSendMeasMsg keep the
//   names of the board interface's posting layer; the other UiSend*
//   functions are this program's, named alike.
#pragma once

#include "link/messages.h"
#include "link/notices.h"

namespace kestrion {

struct MeasData;

class UiPoster {
 public:
  explicit UiPoster(MessageChannel& toUi) : toUi_(toUi) {}

  // Posts `aMsgId` with wParam 0 and lParam `aData` (a heap block whose
  // ownership passes on success). 0 when posted, 1 when not; on failure the
  // block is freed here.
  int UiSendMessage2ui(unsigned aMsgId, void* aData);
  // Posts MSG_MSGBOX with a zero-filled heap copy of `aData`, code
  // Notice::Other.
  void UiSendCreateMsgBox(const char* aData);
  // Posts MSG_MSGBOX with the text of `code` and the code in wParam.
  void UiSendNotice(Notice code);
  // Posts the Notice::OpenFailed text with the driver's reason beside the
  // code (openFailedWord).
  void UiSendOpenFailed(OpenError why);
  // Posts MSG_PORT_OPENED; no payload.
  void UiSendPortOpened();
  // Posts MSG_REQUEST_DROPPED with the request's message id in wParam.
  void UiSendRequestDropped(unsigned aMsgId);
  // Posts MSG_MEAS_HT with a heap copy of the 256 records at `aMeasData`, in
  // wParam.
  void UiSendMeasMsg(const MeasData* aMeasData);
  // Posts MSG_FRAME_CORRUPTED; no payload.
  void UiSendFrameCorrupted();
  // Posts MSG_PROTO_IDLE with `aCompleted`, a command code, in wParam; no
  // payload.
  void UiSendProtoIdle(unsigned char aCompleted);

 private:
  void postText(const char* text, uintptr_t word);

  MessageChannel& toUi_;
};

}  // namespace kestrion
