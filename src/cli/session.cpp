#include "session.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "exit_codes.h"
#include "progress.h"
#include "settings_text.h"

namespace kestrion::cli {

namespace {

const char* commandName(CommandKind kind) {
  switch (kind) {
    case CommandKind::Load:
      return "load";
    case CommandKind::Set:
      return "set";
    case CommandKind::Measure:
      return "measure";
  }
  return "";
}

// A notice without its line end, for quoting it in a message of our own.
std::string withoutLineEnd(const char* text) {
  std::string s = text;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

struct Session::Run {
  explicit Run(const Command& c) : command(c) {}
  const Command& command;
  bool gotResult = false;
  bool idleWithoutResult = false;  // the protocol was reset before any result
  int exitCode = kExitOk;
  regSettings_float record{};
  MeasurementStore store;
  bool progressShown = false;
  unsigned progressCount = 0;
};

Session::Session(MessageChannel& toComm, CommQueue& results, ExportFiles& files,
                 const Options& options, Io io)
    : toComm_(toComm), results_(results), files_(files), options_(options), io_(io) {}

void Session::error(const std::string& text) {
  std::fprintf(io_.err, "kestrion-cli: %s\n", text.c_str());
}

int Session::run(const std::string& openName, const std::string& shownName,
                 const std::string& openHint) {
  portName_ = shownName;
  openHint_ = openHint;
  if (!postOpen(openName)) {
    error("the communication thread is not running");
    return kExitLinkFailed;
  }
  const int opened = awaitOpen();
  if (opened != kExitOk) return opened;
  for (const Command& command : options_.commands) {
    const int code = runCommand(command);
    if (code != kExitOk) return code;
  }
  return kExitOk;
}

bool Session::postOpen(const std::string& portName) {
  // The thread takes a terminated name in a zero-filled block of at least 8.
  const std::size_t size = std::max<std::size_t>(8, portName.size() + 1);
  char* name = static_cast<char*>(std::calloc(size, 1));
  if (!name) return false;
  std::memcpy(name, portName.data(), portName.size());
  return postOrRelease(toComm_, Direction::ToComm, MSG_OPEN_PORT, 0,
                       reinterpret_cast<uintptr_t>(name)) == 0;
}

int Session::awaitOpen() {
  Message m;
  while (nextResult(m)) {
    int code = -1;  // none yet
    if (m.id == MSG_PORT_OPENED) {
      code = kExitOk;
    } else if (m.id == MSG_MSGBOX && m.lParam) {
      const char* text = reinterpret_cast<const char*>(m.lParam);
      code = noticeExit(noticeCode(m.wParam), text);
      if (code == kExitOk) code = -1;  // passed on; the open goes on
    }
    releasePayload(Direction::ToUi, m);
    if (code >= 0) return code;
  }
  error("open: no answer from the communication thread within " +
        shortestFloat(options_.timeoutMs / 1000.0f) + " s");
  return kExitTimeout;
}

int Session::noticeExit(Notice code, const char* text) {
  switch (code) {
    case Notice::OpenFailed:
      error(portName_ + ": " + withoutLineEnd(text));
      if (!openHint_.empty()) error(openHint_);
      return kExitOpenFailed;
    case Notice::PortClosed:
    case Notice::PortLost:
      error(portName_ + ": " + withoutLineEnd(text));
      return kExitLinkFailed;
    default:
      // Any other notice (a refused line setting, a failed wait) is passed
      // on; the thread carries on after it.
      error(withoutLineEnd(text));
      return kExitOk;
  }
}

bool Session::postRequest(const Command& command) {
  switch (command.kind) {
    case CommandKind::Load:
      return postOrRelease(toComm_, Direction::ToComm, MSG_REG_GET, 0, 0) == 0;
    case CommandKind::Set: {
      auto* record = static_cast<regSettings_float*>(std::calloc(1, sizeof(regSettings_float)));
      if (!record) return false;
      *record = command.settings;
      return postOrRelease(toComm_, Direction::ToComm, MSG_REG_SET, 0,
                           reinterpret_cast<uintptr_t>(record)) == 0;
    }
    case CommandKind::Measure:
      return postOrRelease(toComm_, Direction::ToComm, MSG_MEAS_HT, 0, command.samples) == 0;
  }
  return false;
}

int Session::runCommand(const Command& command) {
  Run run(command);
  if (!postRequest(command)) {
    error("the communication thread is not running");
    return kExitLinkFailed;
  }
  Message m;
  while (nextResult(m)) {
    const Step step = handle(m, run);
    releasePayload(Direction::ToUi, m);
    switch (step) {
      case Step::Continue:
        break;
      case Step::Done:
        return finish(run);
      case Step::Failed:
        if (run.progressShown) std::fputc('\n', io_.err);
        return run.exitCode;
    }
  }
  return timedOut(run);
}

Session::Step Session::handle(const Message& m, Run& run) {
  const CommandKind kind = run.command.kind;
  switch (m.id) {
    case MSG_MSGBOX:
      if (m.lParam) {
        run.exitCode = noticeExit(noticeCode(m.wParam), reinterpret_cast<const char*>(m.lParam));
        if (run.exitCode != kExitOk) return Step::Failed;
      }
      return Step::Continue;
    case MSG_REG_GET:
    case MSG_REG_SET:
      if (m.lParam && ((m.id == MSG_REG_GET && kind == CommandKind::Load) ||
                       (m.id == MSG_REG_SET && kind == CommandKind::Set))) {
        run.record = *reinterpret_cast<const regSettings_float*>(m.lParam);
        run.gotResult = true;
      }
      return Step::Continue;
    case MSG_MEAS_HT:
      if (m.wParam && kind == CommandKind::Measure) {
        run.store.UiStoMeasData(reinterpret_cast<const MeasData*>(m.wParam));
        run.gotResult = true;
        if (io_.progress && (!run.progressShown || run.store.numMeasPoints != run.progressCount)) {
          run.progressCount = run.store.numMeasPoints;
          std::fprintf(io_.err, "\r%s",
                       progressLine(run.progressCount, run.command.samples & 0xFFu).c_str());
          std::fflush(io_.err);
          run.progressShown = true;
        }
      }
      return Step::Continue;
    case MSG_PROTO_IDLE:
      // The settings as sent come back before the write starts; a write the
      // protocol abandoned ends in an acknowledged reset, not in its own end.
      if (run.gotResult && kind == CommandKind::Set && m.wParam != CMD_SET_SETTINGS) {
        error("set: the board did not acknowledge both packets; the write was abandoned");
        run.exitCode = kExitLinkFailed;
        return Step::Failed;
      }
      if (run.gotResult) return Step::Done;
      // A reset acknowledged before our result: either a stray frame reset
      // the protocol before the request arrived (the result still comes), or
      // the request met a busy protocol and was dropped (the time-out says so).
      run.idleWithoutResult = true;
      return Step::Continue;
    default:
      return Step::Continue;
  }
}

int Session::finish(Run& run) {
  const Command& command = run.command;
  if (command.kind != CommandKind::Measure) {
    const std::string text =
        options_.json ? formatSettingsJson(run.record) : formatSettingsText(run.record);
    std::fputs(text.c_str(), io_.out);
    std::fflush(io_.out);
    return kExitOk;
  }
  if (run.progressShown) std::fputc('\n', io_.err);
  const unsigned expected = command.samples & 0xFFu;
  const unsigned received = run.store.numMeasPoints;
  if (command.samples > 0xFFu)
    error("the board was asked for " + std::to_string(expected) + " samples, the low 8 bits of " +
          std::to_string(command.samples));
  if (received != expected)
    error(std::to_string(received) + " of " + std::to_string(expected) + " samples received");
  if (!run.store.doExportDataFile(command.exportFile.c_str(), files_)) {
    error(command.exportFile + ": " + withoutLineEnd(TXT_EXPORT_FAILED));
    return kExitExportFailed;
  }
  if (options_.json)
    std::fprintf(io_.out, "{\"samples\":%u,\"export\":%s}\n", received,
                 jsonString(command.exportFile).c_str());
  else
    std::fprintf(io_.out, "%u samples written to %s\n", received, command.exportFile.c_str());
  std::fflush(io_.out);
  return kExitOk;
}

int Session::timedOut(Run& run) {
  if (run.progressShown) std::fputc('\n', io_.err);
  std::string text = std::string(commandName(run.command.kind)) + ": no answer from the board on " +
                     portName_ + " within " + shortestFloat(options_.timeoutMs / 1000.0f) + " s";
  if (run.command.kind == CommandKind::Measure && run.gotResult)
    text += " (" + std::to_string(run.store.numMeasPoints) + " samples received, nothing exported)";
  else if (run.command.kind == CommandKind::Set && run.gotResult)
    text += " (the settings were not acknowledged)";
  if (run.idleWithoutResult && !run.gotResult)
    text += "; the protocol was reset meanwhile, which drops a command: try again";
  error(text);
  return kExitTimeout;
}

bool Session::nextResult(Message& m) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(options_.timeoutMs);
  for (;;) {
    if (results_.take(m)) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    results_.wait(-1, static_cast<int>(left));
  }
}

}  // namespace kestrion::cli
