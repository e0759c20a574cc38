// Posting from the communication thread to the window. Every block is
// allocated here or handed in by the caller, and belongs to the window once
// posted; postOrRelease frees it when the post fails.
#include "UI_post.h"

#include <cstdlib>
#include <cstring>

#include "layer2.h"

namespace kestrion {

int UiPoster::UiSendMessage2ui(unsigned aMsgId, void* aData) {
  return postOrRelease(toUi_, Direction::ToUi, aMsgId, 0, reinterpret_cast<uintptr_t>(aData));
}

void UiPoster::UiSendCreateMsgBox(const char* aData) {
  const std::size_t length = std::strlen(aData);
  auto* copy = static_cast<char*>(std::calloc(length + 1, 1));
  if (!copy) return;
  std::memcpy(copy, aData, length);
  postOrRelease(toUi_, Direction::ToUi, MSG_MSGBOX, 0, reinterpret_cast<uintptr_t>(copy));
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

}  // namespace kestrion
