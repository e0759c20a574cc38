// The POSIX communication stack as the program runs it, with the window's
// side played by a queue that the test reads, and a private alias folder
// (XDG_RUNTIME_DIR points at a fresh directory while a test runs).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/runtime_dir.h"
#include "link/comm_thread.h"
#include "linux/comm_stack.h"
#include "linux/posix_queue.h"
#include "model/board_records.h"

namespace kestrion::test {

using Bytes = std::vector<uint8_t>;
using std::chrono::milliseconds;

inline bool contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
         haystack.end();
}

// What the window would have received, with the payloads copied out.
class UiSide {
 public:
  // Takes messages until one with `id` arrives (true) or `limit` passes.
  bool await(unsigned id, milliseconds limit = milliseconds(5000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      Message m;
      while (queue.take(m)) {
        record(m);
        releasePayload(Direction::ToUi, m);
        if (m.id == id) return true;
      }
      const auto left =
          std::chrono::duration_cast<milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      queue.wait(-1, static_cast<int>(left.count()));
    }
  }

  PosixQueue queue{Direction::ToUi};
  std::vector<std::string> notices;
  std::vector<unsigned> ids;
  regSettings_float settings{};   // of the last MSG_REG_GET or MSG_REG_SET result
  std::vector<MeasData> samples;  // of the last MSG_MEAS_HT result

 private:
  void record(const Message& m) {
    ids.push_back(m.id);
    if (m.id == MSG_MSGBOX && m.lParam != 0)
      notices.emplace_back(reinterpret_cast<char*>(m.lParam));
    if ((m.id == MSG_REG_GET || m.id == MSG_REG_SET) && m.lParam != 0)
      settings = *reinterpret_cast<regSettings_float*>(m.lParam);
    if (m.id == MSG_MEAS_HT && m.wParam != 0) {
      const auto* block = reinterpret_cast<const MeasData*>(m.wParam);
      samples.assign(block, block + MEAS_BUFF_LEN);
    }
  }
};

class StackTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(runtime.made()); }
  void TearDown() override {
    if (stack) stack->UiEndThread();
    stack.reset();
  }

  void startStack() {
    stack = std::make_unique<PosixCommStack>(ui.queue);
    ASSERT_EQ(stack->UiCreateThread(), 0);
  }
  void post(unsigned id, uintptr_t lParam = 0) {
    postOrRelease(stack->toComm(), Direction::ToComm, id, 0, lParam);
  }
  // At most 6 characters of the name count, as in the form.
  void openPort(const char* name) {
    postOpenPort(stack->toComm(), std::string(name).substr(0, 6).c_str());
  }
  // Opens `name`, waits until the thread has it open, and reads the
  // settings through it.
  bool openAndRead(const char* name) {
    openPort(name);
    if (!ui.await(MSG_PORT_OPENED)) return false;
    postGetSettings(stack->toComm());
    return ui.await(MSG_REG_GET);
  }
  void postSettings(const regSettings_float& s) { postSetSettings(stack->toComm(), s); }

  RuntimeDir runtime{"stack"};
  const std::string aliasFolder = runtime.aliasFolder();
  UiSide ui;
  std::unique_ptr<PosixCommStack> stack;
};

// The PSD set whose first settings frame is
// AA AA AA 00 27 01 0A A0 1A 06 00 80 9A 73 55.
inline regSettings_float examplePsdSet() {
  regSettings_float s{};
  s.iRegul = REGUL_PSD;
  s.iW = 1.0f;
  s.iTvz = 26.0f / 256;
  s.iK = 1.5f;
  s.iTi = 2.0f;
  s.iTd = 0.5f;
  s.iN = 10.0f;
  s.iBeta = 1.0f;
  s.iAwindup = 0.0f;
  s.iFltr = 2.0f;
  s.iHyst = 0.5f;
  return s;
}

inline const Bytes kExampleFirstFrame = {0xAA, 0xAA, 0xAA, 0x00, 0x27, 0x01, 0x0A, 0xA0,
                                         0x1A, 0x06, 0x00, 0x80, 0x9A, 0x73, 0x55};
inline const Bytes kGetSettingsFrame = {0xAA, 0xAA, 0xAA, 0x00, 0x10, 0x10, 0x10, 0x55};

inline int receivedCount(const std::vector<MeasData>& samples) {
  return static_cast<int>(
      std::count_if(samples.begin(), samples.end(), [](const MeasData& d) { return d.iReceived; }));
}

}  // namespace kestrion::test
