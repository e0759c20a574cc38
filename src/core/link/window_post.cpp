// Posting from the communication thread to the window. Every block is
// allocated here or handed in by the caller, and belongs to the window once
// posted; postOrRelease frees it when the post fails.
#include "link/window_post.h"

#include <cstdlib>
#include <cstring>

#include "model/board_records.h"

namespace kestrion {

int UiPoster::UiSendMessage2ui(unsigned aMsgId, void* aData) {
  return postOrRelease(toUi_, Direction::ToUi, aMsgId, 0, reinterpret_cast<uintptr_t>(aData));
}

void UiPoster::UiSendCreateMsgBox(const char* aData) {
  postText(aData, static_cast<uintptr_t>(Notice::Other));
}

void UiPoster::UiSendNotice(Notice code) {
  if (const char* text = noticeText(code)) postText(text, static_cast<uintptr_t>(code));
}

void UiPoster::UiSendOpenFailed(OpenError why) {
  postText(TXT_OPEN_FAILED, openFailedWord(why));
}

void UiPoster::postText(const char* text, uintptr_t word) {
  const std::size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(std::calloc(length + 1, 1));
  if (!copy) return;
  std::memcpy(copy, text, length);
  postOrRelease(toUi_, Direction::ToUi, MSG_MSGBOX, word, reinterpret_cast<uintptr_t>(copy));
}

void UiPoster::UiSendMeasMsg(const MeasData* aMeasData) {
  auto* copy = static_cast<MeasData*>(std::calloc(MEAS_BUFF_LEN, sizeof(MeasData)));
  if (!copy) return;
  std::memcpy(copy, aMeasData, MEAS_BUFF_LEN * sizeof(MeasData));
  postOrRelease(toUi_, Direction::ToUi, MSG_MEAS_HT, reinterpret_cast<uintptr_t>(copy), 0);
}

void UiPoster::UiSendProtoIdle(unsigned char aCompleted) {
  toUi_.post(Message{MSG_PROTO_IDLE, aCompleted, 0});
}

void UiPoster::UiSendPortOpened() {
  toUi_.post(Message{MSG_PORT_OPENED, 0, 0});
}

void UiPoster::UiSendFrameCorrupted() {
  toUi_.post(Message{MSG_FRAME_CORRUPTED, 0, 0});
}

void UiPoster::UiSendRequestDropped(unsigned aMsgId) {
  toUi_.post(Message{MSG_REQUEST_DROPPED, aMsgId, 0});
}

}  // namespace kestrion
