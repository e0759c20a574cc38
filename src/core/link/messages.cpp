// Ownership of the heap blocks that travel with messages.
#include "messages.h"

#include <cstdlib>

namespace kestrion {

namespace {

void freeWord(uintptr_t word) {
  std::free(reinterpret_cast<void*>(word));
}

}  // namespace

void releasePayload(Direction d, const Message& m) {
  if (d == Direction::ToComm) {
    if (m.id == MSG_REG_SET || m.id == MSG_OPEN_PORT) freeWord(m.lParam);
    return;
  }
  switch (m.id) {
    case MSG_REG_GET:
    case MSG_REG_SET:
    case MSG_MSGBOX:
      freeWord(m.lParam);
      break;
    case MSG_MEAS_HT:
      freeWord(m.wParam);
      break;
    default:
      break;
  }
}

int postOrRelease(MessageChannel& channel, Direction d, unsigned id, uintptr_t wParam,
                  uintptr_t lParam) {
  const Message m{id, wParam, lParam};
  if (channel.post(m)) return 0;
  releasePayload(d, m);
  return 1;
}

}  // namespace kestrion
