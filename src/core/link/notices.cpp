// The texts behind the notice codes.
#include "link/notices.h"

namespace kestrion {

// Each result points to a string literal, so it stays valid and must not be freed; a value outside
// the enumerators also falls through to null.
const char* noticeText(Notice code) {
  switch (code) {
    case Notice::OpenFailed:
      return TXT_OPEN_FAILED;
    case Notice::PortClosed:
      return TXT_PORT_CLOSED;
    case Notice::WaitInvalidHandle:
      return TXT_WAIT_INVALID;
    case Notice::WaitFailed:
      return TXT_WAIT_FAILED;
    case Notice::PortLost:
      return TXT_PORT_LOST;
    case Notice::Other:
      break;
  }
  return nullptr;
}

}  // namespace kestrion
