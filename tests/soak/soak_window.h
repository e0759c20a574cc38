// The window's side of a soak: the real window logic over a fake form and a
// box that records what it shows, fed from the queue the communication
// thread posts to; and what the board sends, to hold the store against.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/fake_form.h"
#include "linux/export_files.h"
#include "linux/posix_queue.h"
#include "sim/board_link.h"
#include "ui/layout.h"
#include "ui/window_logic.h"

namespace kestrion::soak {

using std::chrono::milliseconds;

// Every soak's counts are multiplied by KESTRION_SOAK_SCALE (default 1).
inline int soakScale() {
  const char* text = std::getenv("KESTRION_SOAK_SCALE");
  const int scale = text != nullptr ? std::atoi(text) : 1;
  return scale > 0 ? scale : 1;
}

// The samples the emulated board sends with its power-on set, by index. Each
// measurement starts the plant from rest, so they depend on the index alone;
// an in-memory board computes them once.
inline const std::vector<sim::test::Sample>& boardSamples() {
  static const std::vector<sim::test::Sample> samples = [] {
    sim::test::BoardLink link;
    return sim::test::measure(link, 255);
  }();
  return samples;
}

// Why the store disagrees with what the board sent, or empty. Every record
// must be a sample of the running measurement, in index order, with the
// board's ADC reading; a full sample carries its own DAC and setpoint, a
// short one those of the last full sample the store holds before it (none
// yet: DAC 0 counts and setpoint 0).
inline std::string storeFault(const MeasurementStore& store) {
  const std::vector<sim::test::Sample>& sent = boardSamples();
  uint16_t dac = 0;
  int w = 0;
  long previous = -1;
  for (unsigned i = 0; i < store.numMeasPoints; ++i) {
    const floatMeasData& r = store.fltMeasData[i];
    const long id = std::lround(r.iTime);
    if (id != r.iTime || id <= previous || id >= static_cast<long>(sent.size()))
      return "record " + std::to_string(i) + " has sample number " + std::to_string(r.iTime);
    previous = id;
    const sim::test::Sample& s = sent[static_cast<size_t>(id)];
    if (s.full) {
      dac = s.dac;
      w = s.w;
    }
    constexpr double kHalfCount = 0.5 / 170.0;  // volts; any other count is farther off
    if (std::fabs(r.iAdcVal - sim::test::volts(s.adc)) > kHalfCount ||
        std::fabs(r.iDacVal - sim::test::volts(dac)) > kHalfCount ||
        std::fabs(r.iW - w / 170.0) > kHalfCount)
      return "sample " + std::to_string(id) + " altered";
  }
  return {};
}

struct RecordingBox final : MessageBoxView {
  void show(const char* text, const char*) override { shown.emplace_back(text); }
  std::vector<std::string> shown;
};

// Message sequence numbers, to tell what came after a click.
struct Mark {
  unsigned long seq = 0;
  unsigned long posts = 0;
};

class SoakWindow {
 public:
  void connect(MessageChannel& toComm) {
    logic = std::make_unique<MainWindowLogic>(form, toComm, box, files);
  }
  void type(int id, const std::string& text) { form.texts[id] = text; }
  Mark click(unsigned id) {
    logic->OnBtnClick(id);
    return Mark{seq, posts};
  }

  // Handles posted messages until `done` holds (true) or `limit` passes.
  bool pumpUntil(const std::function<bool()>& done, milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      Message m;
      while (queue.take(m)) handle(m);
      if (done()) return true;
      const auto left =
          std::chrono::duration_cast<milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      queue.wait(-1, static_cast<int>(std::min<long>(left.count(), 50)));
    }
  }
  void pumpFor(milliseconds t) {
    pumpUntil([] { return false; }, t);
  }

  // The thread told the window a port opened after `mark`.
  bool openedSince(Mark mark) const { return lastOpened > mark.seq; }
  // A read result arrived after `mark`.
  bool readSince(Mark mark) const { return lastRead > mark.seq; }
  // A measurement ran to its end after `mark`: a buffer was posted, then the
  // protocol became idle (the end marker's reset acknowledged).
  bool measuredSince(Mark mark) const { return lastPost > mark.seq && lastIdle > lastPost; }
  // The protocol became idle after `mark` with no result of `kind`: the
  // click gave way to a reset, which the board has acknowledged.
  bool gaveWaySince(Mark mark, unsigned long lastOfKind) const {
    return lastIdle > mark.seq && lastOfKind <= mark.seq;
  }
  // Anything but the thread's own word of a dropped request arrived after
  // `mark`.
  bool answeredSince(Mark mark) const { return lastAnswer > mark.seq; }
  // A request made after `mark` gave way to a reset, and the window was told.
  bool droppedSince(Mark mark) const { return lastDropped > mark.seq; }

  PosixQueue queue{Direction::ToUi};
  test::FakeForm form;
  RecordingBox box;
  PosixExportFiles files;
  std::unique_ptr<MainWindowLogic> logic;

  regSettings_float lastSettings{};  // of the last read result
  unsigned long reads = 0, sets = 0, posts = 0, idles = 0;
  unsigned long storeChecks = 0;
  std::string firstStoreFault;
  // Sequence numbers: of the last message, the last read result, the last
  // sample buffer, the last idle notice, the last open, the last message
  // other than a dropped request's, and the last dropped request.
  unsigned long seq = 0, lastRead = 0, lastPost = 0, lastIdle = 0, lastOpened = 0;
  unsigned long lastAnswer = 0, lastDropped = 0;

 private:
  void handle(const Message& m) {
    ++seq;
    if (m.id == MSG_REQUEST_DROPPED)
      lastDropped = seq;
    else
      lastAnswer = seq;
    if (m.id == MSG_PROTO_IDLE) {
      ++idles;
      lastIdle = seq;
    } else if (m.id == MSG_PORT_OPENED) {
      lastOpened = seq;
    } else if (m.id == MSG_REG_GET) {
      ++reads;
      lastRead = seq;
      if (m.lParam != 0) lastSettings = *reinterpret_cast<const regSettings_float*>(m.lParam);
    } else if (m.id == MSG_REG_SET) {
      ++sets;
    } else if (m.id == MSG_MEAS_HT) {
      ++posts;
      lastPost = seq;
    }
    logic->onPosted(m);
    if (m.id == MSG_MEAS_HT) {
      ++storeChecks;
      const std::string fault = storeFault(logic->store);
      if (firstStoreFault.empty()) firstStoreFault = fault;
    }
  }
};

}  // namespace kestrion::soak
