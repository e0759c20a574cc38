// The communication thread: its body, its command dispatcher and the
// communication stack it owns (serial port, frame codec, board protocol).
//
// Contract:
// - Errors: the thread reports failures to the user only as MSG_MSGBOX
//   notices (notices.h). It posts MSG_PORT_OPENED once a port is open and
//   the open-port loop takes the requests.
// - Threading: CommThread's members run on the communication thread only;
//   the outside reaches it through its CommQueue.
// - Names: communicationThread, cmHandleMessage and comThrdRunning keep the
//   names of the board interface's communication layer; the loops and the
//   port-loss handling are this program's.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "link/codec.h"
#include "link/messages.h"
#include "link/notices.h"
#include "link/protocol.h"
#include "link/serial_port.h"
#include "link/window_post.h"
#include "model/settings.h"

namespace kestrion {

// The communication thread's body and everything it owns. The platform starts
// a thread that calls communicationThread() and ends it by posting
// WM_DESTROY_ID to the queue.
class CommThread : public SerialHost {
 public:
  CommThread(SerialPort& port, CommQueue& queue, MessageChannel& toUi);

  // Runs until WM_DESTROY or WM_QUIT: the closed-port loop until a port
  // opens, then the open-port loop; a lost port is closed, reported, and the
  // closed-port loop runs again. MSG_OPEN_PORT with another name than the
  // open port's closes it (ending any exchange) and opens the new one; the
  // same name again changes nothing.
  void communicationThread();
  // The dispatcher for requests taken while the protocol is idle; returns true.
  bool cmHandleMessage(const Message& aCmThrdMsg);

  // SerialHost
  // Feeds the codec; a frame it drops for its checksum is told to the window
  // side (MSG_FRAME_CORRUPTED).
  void min_rx_byte(uint8_t byte) override;
  void notify(const char* text) override { poster.UiSendCreateMsgBox(text); }
  void readFailed() override;

  int comThrdRunning = 0;

  SerialPort& port;
  CommQueue& queue;
  UiPoster poster;
  TxStaging staging;
  Min min;
  Protocol proto;

 private:
  enum class Loop { Ended, Closed };
  bool closedPortLoop();  // false when told to end
  Loop openPortLoop();
  void drainOpenPort();
  // Handles `m` as the closed-port loop does, and frees its payload.
  void takeClosedPortMessage(const Message& m);
  // Opens the port `name` (null: none given), first closing an open port of
  // another name; tells the user when it fails.
  void openPortNamed(const char* name);
  // Waits for the pending read or a message, at most timeoutMs; Handle only
  // once the read has completed.
  WaitResult waitPortOrQueue(int timeoutMs);
  // Closes the port, tells the user, and puts the protocol back to Idle.
  void handlePortLost();
  // Posts the short samples that have waited for a while, so that a settled
  // output, all short samples, still shows as it comes.
  void postSamplesWaitingLong();
  std::optional<std::chrono::steady_clock::time_point> samplesWaitingSince_;
  bool portLost_ = false;  // set by readFailed, taken by the loops
  std::string openName_;   // the open port's name as given; empty while closed
  unsigned opens_ = 0;     // ports opened so far, to tell a switch
};

}  // namespace kestrion
