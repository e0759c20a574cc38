// Posting functions that the communication thread calls to reach the window.
//
// Contract:
// - Errors: a failed post is not reported to the user; the payload is freed
//   here and the result is lost. A failed allocation posts nothing.
// - Threading: called on the communication thread only; the channel's post is
//   thread-safe.
#pragma once

#include "messages.h"

namespace kestrion {

struct MeasData;

class UiPoster {
 public:
  explicit UiPoster(MessageChannel& toUi) : toUi_(toUi) {}

  // Posts `aMsgId` with wParam 0 and lParam `aData` (a heap block whose
  // ownership passes on success). 0 when posted, 1 when not; on failure the
  // block is freed here.
  int UiSendMessage2ui(unsigned aMsgId, void* aData);
  // Posts MSG_MSGBOX with a zero-filled heap copy of `aData`.
  void UiSendCreateMsgBox(const char* aData);
  // Posts MSG_MEAS_HT with a heap copy of the 256 records at `aMeasData`, in
  // wParam.
  void UiSendMeasMsg(const MeasData* aMeasData);
  // Posts MSG_PROTO_IDLE with `aCompleted`, a command code, in wParam; no
  // payload.
  void UiSendProtoIdle(unsigned char aCompleted);

 private:
  MessageChannel& toUi_;
};

}  // namespace kestrion
