// Ownership of the heap blocks that travel with messages, and the requests
// that carry them.
#include "link/messages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "model/settings.h"

namespace kestrion {

namespace {

void freeWord(uintptr_t word) {
  // A zero word is harmless here, since free does nothing with a null pointer.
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
    // The request of the same id holds a sample count, so the direction must be right or a number
    // would be freed as a pointer.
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
  // After a successful post the receiver may already have freed the block, so nothing here touches
  // it again.
  if (channel.post(m)) return 0;
  releasePayload(d, m);
  return 1;
}

bool postOpenPort(MessageChannel& toComm, const char* name) {
  // The thread reads the name from a block of at least 8 bytes.
  constexpr std::size_t kMinBlock = 8;
  const std::size_t length = std::strlen(name);
  // Zero filling supplies the terminator that the copy below leaves out: a 4-character name gets 8
  // bytes, a 10-character one 11.
  auto* block = static_cast<char*>(std::calloc(std::max(kMinBlock, length + 1), 1));
  if (block == nullptr) return false;
  std::memcpy(block, name, length);
  return postOrRelease(toComm, Direction::ToComm, MSG_OPEN_PORT, 0,
                       reinterpret_cast<uintptr_t>(block)) == 0;
}

bool postSetSettings(MessageChannel& toComm, const regSettings_float& settings) {
  // The communication thread rewrites this same block with the rounded values and posts it back to
  // the window.
  auto* block = static_cast<regSettings_float*>(std::calloc(1, sizeof(regSettings_float)));
  if (block == nullptr) return false;
  *block = settings;
  return postOrRelease(toComm, Direction::ToComm, MSG_REG_SET, 0,
                       reinterpret_cast<uintptr_t>(block)) == 0;
}

bool postGetSettings(MessageChannel& toComm) {
  // The dispatcher starts a read only when lParam is 0.
  return postOrRelease(toComm, Direction::ToComm, MSG_REG_GET, 0, 0) == 0;
}

bool postMeasure(MessageChannel& toComm, unsigned samples) {
  // A count of 300 reaches the board as 44.
  return postOrRelease(toComm, Direction::ToComm, MSG_MEAS_HT, 0, samples) == 0;
}

}  // namespace kestrion
