// kestrion-cli's system on Linux: the POSIX communication stack with a POSIX
// queue for its results, the POSIX export files, and signals.
#include "cli/cli_system.h"

#include <signal.h>
#include <unistd.h>

#include "linux/comm_stack.h"
#include "linux/export_files.h"
#include "linux/posix_queue.h"

namespace kestrion::cli {

namespace {

class PosixCommLink final : public CommLink {
 public:
  explicit PosixCommLink(double simTimeScale) : stack_(results_, simTimeScale) {
    stack_.UiCreateThread();
  }
  MessageChannel& toComm() override { return stack_.toComm(); }
  CommQueue& results() override { return results_; }

 private:
  // The results queue outlives the stack, whose thread posts to it.
  PosixQueue results_{Direction::ToUi};
  PosixCommStack stack_;
};

// The one state a signal handler may reach.
std::atomic<bool>* stopFlag = nullptr;

// A second Ctrl-C as well: the program ends at its next safe point with the
// set in force back, never with a set it did not mean on the board.
void onStop(int) {
  stopFlag->store(true);
}

}  // namespace

std::unique_ptr<CommLink> startCommLink(double simTimeScale) {
  return std::make_unique<PosixCommLink>(simTimeScale);
}

ExportFiles& exportFiles() {
  static PosixExportFiles files;  // holds no state
  return files;
}

void catchStopRequests(std::atomic<bool>& flag) {
  stopFlag = &flag;
  struct sigaction action {};
  action.sa_handler = onStop;
  sigemptyset(&action.sa_mask);
  for (const int signo : {SIGINT, SIGTERM, SIGHUP}) sigaction(signo, &action, nullptr);
}

bool isTerminal(std::FILE* stream) {
  return isatty(fileno(stream)) == 1;
}

}  // namespace kestrion::cli
