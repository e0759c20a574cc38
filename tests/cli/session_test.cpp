// The session against a scripted communication thread: it waits for the open
// port before its first request, and takes its exit code from the notice's
// code, never from the notice's text; an experiment's write-back goes
// again after a reset that dropped it.
#include "cli/session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "link/notices.h"
#include "model/board_records.h"
#include "tune/tuner.h"

namespace kestrion::cli {
namespace {

// The buffer is length + 1 zeroed bytes, so copying the characters alone still leaves a terminated
// string: "ab" takes three bytes, of which two are copied.
char* heapText(const char* text) {
  const std::size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(std::calloc(length + 1, 1));
  std::memcpy(copy, text, length);
  return copy;
}

// The message holds the only pointer to the copied text, so whoever takes the message must release
// it, once.
Message notice(Notice code, const char* text) {
  return {MSG_MSGBOX, static_cast<uintptr_t>(code), reinterpret_cast<uintptr_t>(heapText(text))};
}

// The results side: what the thread has posted, taken in order.
class ResultQueue final : public CommQueue {
 public:
  // Messages still queued at the end of a test are released here; take() pops what it hands out,
  // so nothing it gave away is released twice.
  ~ResultQueue() {
    for (const Message& m : queued) releasePayload(Direction::ToUi, m);
  }
  bool take(Message& out) override {
    if (queued.empty()) return false;
    out = queued.front();
    queued.pop_front();
    return true;
  }
  // Answers at once, whatever time it is given: replies are queued inside post(), on the caller's
  // own thread, so nothing could arrive during a real wait.
  WaitResult wait(intptr_t, int) override {
    return queued.empty() ? WaitResult::Timeout : WaitResult::Input;
  }
  std::deque<Message> queued;
};

// The thread: records each request and answers it with the messages the
// test gives for the request's position.
class ScriptedThread final : public MessageChannel {
 public:
  explicit ScriptedThread(ResultQueue& results) : results_(results) {}
  // The sender gives up its payload with the call, so it is released here and only the id is kept
  // for the tests to compare.
  bool post(const Message& m) override {
    posted.push_back(m.id);
    releasePayload(Direction::ToComm, m);
    // The first post gets answers[0], the second answers[1]. A post beyond the script still
    // succeeds but gets no reply, which is how a silent thread is played.
    if (posted.size() <= answers.size())
      for (const Message& a : answers[posted.size() - 1]) results_.queued.push_back(a);
    return true;
  }
  std::vector<unsigned> posted;
  std::vector<std::vector<Message>> answers;

 private:
  ResultQueue& results_;
};

struct Outcome {
  int exit;
  std::string err;
};

class SessionTest : public ::testing::Test {
 protected:
  Outcome runLoad() { return runCommand(Command{}); }
  Outcome runCommand(const Command& command) {
    Options options;
    options.timeoutMs = 50;
    options.commands.push_back(command);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Session session(thread, results, files, options, Session::Io{out, err, false});
    const int exit = session.run("BRD0", "BRD0", [] { return std::string("check the hint"); });
    std::string text(4096, '\0');
    std::rewind(err);
    text.resize(std::fread(text.data(), 1, text.size(), err));
    std::fclose(out);
    std::fclose(err);
    return {exit, text};
  }

  struct NoFiles final : ExportFiles {
    std::FILE* createTemporaryBeside(const char*, char*, std::size_t) override { return nullptr; }
    bool isWrittenInPlace(const char*) override { return false; }
    bool commit(std::FILE*) override { return false; }
    bool replace(const char*, const char*) override { return false; }
    PathKind kindOf(const char*) override { return PathKind::Unknown; }
  } files;
  // Declared before thread, which keeps a reference to it: members are built in this order and
  // destroyed in reverse.
  ResultQueue results;
  ScriptedThread thread{results};
};

TEST_F(SessionTest, TheFirstRequestWaitsForTheOpenPort) {
  thread.answers = {{}};  // the open is never told
  const Outcome o = runLoad();
  EXPECT_EQ(o.exit, kExitTimeout);
  EXPECT_EQ(thread.posted, std::vector<unsigned>{MSG_OPEN_PORT}) << "no request before the open";
}

TEST_F(SessionTest, AFailedOpenEndsWithItsCodeAndTheHint) {
  thread.answers = {{notice(Notice::OpenFailed, TXT_OPEN_FAILED)}};
  const Outcome o = runLoad();
  EXPECT_EQ(o.exit, kExitOpenFailed);
  EXPECT_NE(o.err.find("BRD0: Failed to open COM port."), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("check the hint"), std::string::npos) << o.err;
  EXPECT_EQ(thread.posted, std::vector<unsigned>{MSG_OPEN_PORT});
}

// The first notice has the text of a failed open but the code Other, and the port opens after it,
// so the session must go on to its request. Only the PortLost code then ends the run.
TEST_F(SessionTest, TheCodeDecidesNotTheText) {
  // A driver's notice that happens to read like a failed open is passed on.
  thread.answers = {{notice(Notice::Other, TXT_OPEN_FAILED), Message{MSG_PORT_OPENED, 0, 0}},
                    {notice(Notice::PortLost, "the line went away\n")}};
  const Outcome o = runLoad();
  EXPECT_EQ(o.exit, kExitLinkFailed);
  // The inner parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(thread.posted, (std::vector<unsigned>{MSG_OPEN_PORT, MSG_REG_GET}));
  EXPECT_NE(o.err.find("BRD0: the line went away"), std::string::npos) << o.err;
}

TEST_F(SessionTest, AnOpenPortServesTheRequest) {
  // On the heap because the message passes it on by address, as the notices do with their text.
  auto* record = static_cast<regSettings_float*>(std::calloc(1, sizeof(regSettings_float)));
  record->iW = 1.5f;
  thread.answers = {{Message{MSG_PORT_OPENED, 0, 0}},
                    {Message{MSG_REG_GET, 0, reinterpret_cast<uintptr_t>(record)},
                     Message{MSG_PROTO_IDLE, CMD_GET_SETTINGS, 0}}};
  EXPECT_EQ(runLoad().exit, kExitOk);
}

template <class T>
uintptr_t heapCopy(const T& value) {
  auto* block = static_cast<T*>(std::malloc(sizeof(T)));
  *block = value;
  return reinterpret_cast<uintptr_t>(block);
}

// tune's write-back meets the protocol still busy and gives way to a reset:
// it goes again once the reset is acknowledged, as relay's always did.
// Before, tune gave up and said the board may still hold its set.
TEST_F(SessionTest, TunesWriteBackGoesAgainAfterTheResetThatDroppedIt) {
  regSettings_float inForce{};
  inForce.iRegul = REGUL_PSD;
  inForce.iW = 1;
  inForce.iTvz = 1.0f / 32;
  inForce.iK = 2;
  inForce.iTi = 0.5f;
  // A record at rest: nothing to identify, so the tune ends after it.
  auto* buffer = static_cast<MeasData*>(std::calloc(MEAS_BUFF_LEN, sizeof(MeasData)));
  for (unsigned i = 0; i < kIdentificationSamples; ++i)
    buffer[i] = MeasData{2047, static_cast<uint8_t>(i), 2047, 170, false, true};
  const auto written = [](const regSettings_float& s) {
    return std::vector<Message>{{MSG_REG_SET, 0, heapCopy(s)},
                                {MSG_PROTO_IDLE, CMD_SET_SETTINGS, 0}};
  };
  thread.answers = {
      {Message{MSG_PORT_OPENED, 0, 0}},
      {{MSG_REG_GET, 0, heapCopy(inForce)}, {MSG_PROTO_IDLE, CMD_GET_SETTINGS, 0}},
      written(inForce),  // the identification's set, the set in force itself
      {{MSG_MEAS_HT, reinterpret_cast<uintptr_t>(buffer), 0}, {MSG_PROTO_IDLE, CMD_RESET_COMM, 0}},
      {{MSG_REQUEST_DROPPED, MSG_REG_SET, 0}, {MSG_PROTO_IDLE, CMD_RESET_COMM, 0}},
      written(inForce)};
  Command tune;
  tune.kind = CommandKind::Tune;
  const Outcome o = runCommand(tune);
  EXPECT_EQ(thread.posted, (std::vector<unsigned>{MSG_OPEN_PORT, MSG_REG_GET, MSG_REG_SET,
                                                  MSG_MEAS_HT, MSG_REG_SET, MSG_REG_SET}));
  EXPECT_EQ(o.exit, kExitTuneFailed) << o.err;
  EXPECT_EQ(o.err.find("may still hold"), std::string::npos) << o.err;
}

}  // namespace
}  // namespace kestrion::cli
