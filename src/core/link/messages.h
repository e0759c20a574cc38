// Messages between the user-interface side and the communication thread.
//
// The two sides share no changing data: every request and result is a posted
// message of an identifier and two machine words. A word is 0, a plain number,
// or a heap block (allocated with calloc/malloc) that changes owner with a
// successful post.
//
// Ownership, in one place: releasePayload() knows which word of which message
// is a block, for each direction. The receiver calls it on every path once it
// is done with a message (including messages it refuses or ignores); a poster
// calls it when a post fails; a queue calls it for messages still undelivered
// when it is destroyed. Nothing else frees payloads.
//
// Threading: a MessageChannel's post() may be called from any thread and never
// blocks. CommQueue::take() and wait() are called by the communication thread
// only.
#pragma once

#include <cstdint>

#include "model/board_records.h"

namespace kestrion {

struct regSettings_float;

constexpr unsigned WM_DESTROY_ID = 0x0002;
constexpr unsigned WM_QUIT_ID = 0x0012;
constexpr unsigned MSG_WAKE = 0x0403;       // WM_USER + 3
constexpr unsigned MSG_REG_GET = 0x8001;    // WM_APP + 1
constexpr unsigned MSG_REG_SET = 0x8002;    // WM_APP + 2
constexpr unsigned MSG_MEAS_HT = 0x8003;    // WM_APP + 3
constexpr unsigned MSG_OPEN_PORT = 0x800A;  // WM_APP + 10
constexpr unsigned MSG_MSGBOX = 0x8014;     // WM_APP + 20; wParam: its Notice code
// Posted to the user-interface side whenever the protocol becomes idle again.
// wParam, a plain number, says what ended: 0x60 a reset acknowledged, 0x10 a
// read or 0x20 a write completed. Outside the window's range, so the windows
// ignore it; the command-line host waits for it.
constexpr unsigned MSG_PROTO_IDLE = 0x8015;  // WM_APP + 21
// Posted to the user-interface side when a port has opened and the
// communication thread takes requests on it; no payload. Outside the window's
// range as well: programs wait for it before their first request.
constexpr unsigned MSG_PORT_OPENED = 0x8016;  // WM_APP + 22
// Posted to the user-interface side when a request met the protocol busy and
// gave way to a reset: wParam is the request's message id; no payload.
constexpr unsigned MSG_REQUEST_DROPPED = 0x8017;  // WM_APP + 23
// Posted to the user-interface side when a frame from the board failed its
// checksum and was dropped; no payload. A host waiting for an answer can
// then say that one came, corrupted.
constexpr unsigned MSG_FRAME_CORRUPTED = 0x8018;  // WM_APP + 24

// Requests (to the communication thread) and results (to the window) that
// the handlers take: 0x8001 to 0x800B inclusive.
constexpr unsigned MSG_RANGE_FIRST = 0x8001;
constexpr unsigned MSG_RANGE_LAST = 0x800B;
inline bool isUserRange(unsigned id) {
  return id >= MSG_RANGE_FIRST && id <= MSG_RANGE_LAST;
}

struct Message {
  unsigned id = 0;
  uintptr_t wParam = 0;
  uintptr_t lParam = 0;
};

enum class Direction { ToComm, ToUi };

// Frees the heap block that `m` carries in direction `d`, if it carries one:
//   to the communication thread: MSG_REG_SET and MSG_OPEN_PORT in lParam;
//   to the window: MSG_REG_GET, MSG_REG_SET and MSG_MSGBOX in lParam,
//   MSG_MEAS_HT in wParam.
// Every other message carries no block (the MSG_MEAS_HT request carries a
// count, never a pointer).
void releasePayload(Direction d, const Message& m);

// One direction of the link between the threads.
class MessageChannel {
 public:
  // Queues the message without waiting; false when it cannot be queued (the
  // receiver has no queue yet, or is gone). On false the caller still owns the
  // payload.
  virtual bool post(const Message& m) = 0;

 protected:
  ~MessageChannel() = default;
};

// What the communication thread's wait reports.
enum class WaitResult {
  Handle,               // the WaitSource handle became ready
  Input,                // a message has arrived since the queue was last emptied
  Timeout,              // the time-out passed
  FailedInvalidHandle,  // the wait failed on an invalid handle or descriptor
  Failed,               // the wait failed for another reason
};

// The communication thread's own inbound queue.
class CommQueue {
 public:
  // Takes the oldest message off the queue; false when it is empty.
  virtual bool take(Message& out) = 0;
  // Waits until `handle` (a WaitSource handle, or -1 for none) is ready, a
  // message arrives, or `timeoutMs` passes (-1: no time-out). Reports Input
  // only for messages that arrived since the queue was last emptied by take().
  virtual WaitResult wait(intptr_t handle, int timeoutMs) = 0;

 protected:
  ~CommQueue() = default;
};

// Posts `id` with (wParam, lParam) and frees its payload when the post fails.
// Returns 0 when posted, 1 when not.
int postOrRelease(MessageChannel& channel, Direction d, unsigned id, uintptr_t wParam,
                  uintptr_t lParam);

// The requests to the communication thread, each with its payload built here.
// Each returns true when posted; when not (or when the block cannot be
// allocated) nothing stays allocated.
//
// MSG_OPEN_PORT: `name` in a zero-filled block of at least 8 bytes.
bool postOpenPort(MessageChannel& toComm, const char* name);
// MSG_REG_SET: a heap copy of `settings`.
bool postSetSettings(MessageChannel& toComm, const regSettings_float& settings);
// MSG_REG_GET: no payload.
bool postGetSettings(MessageChannel& toComm);
// MSG_MEAS_HT: the count itself, no block (the board takes its low 8 bits).
bool postMeasure(MessageChannel& toComm, unsigned samples);
// How many samples the board sends for a count posted with postMeasure: its
// low 8 bits, 0 standing for 256 (a count of 0 itself starts nothing).
constexpr unsigned samplesTheBoardSends(unsigned posted) {
  return (posted & 0xFFu) == 0 ? static_cast<unsigned>(MEAS_BUFF_LEN) : posted & 0xFFu;
}

}  // namespace kestrion
