// A pseudo-terminal whose master side a test scripts, reachable by a port
// alias in a private folder of its own; and a SerialHost that records.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "link/serial_port.h"
#include "linux/port_names.h"

namespace kestrion::test {

using Bytes = std::vector<uint8_t>;

class RecordingHost : public SerialHost {
 public:
  void min_rx_byte(uint8_t byte) override { received.push_back(byte); }
  void notify(const char* text) override { notices.push_back(text); }
  void readFailed() override { ++readFailures; }

  Bytes received;
  std::vector<std::string> notices;
  int readFailures = 0;
};

// A fresh pty with the alias "BRD0" pointing at its slave, held as a live
// board holds it.
class ScriptedPty {
 public:
  ScriptedPty() { reopen(); }
  ~ScriptedPty() { closeMaster(); }

  // A new pty pair under the same alias (as a board started again).
  void reopen() {
    closeMaster();
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slavePath = ptsname(master);
    board.create(folder, slavePath);
    alias = board.name();
  }
  void closeMaster() {
    if (master >= 0) close(master);
    master = -1;
  }
  void send(const Bytes& bytes) const {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Everything the host has written so far.
  Bytes drain() const {
    Bytes out;
    uint8_t chunk[256];
    ssize_t n;
    while ((n = read(master, chunk, sizeof chunk)) > 0) out.insert(out.end(), chunk, chunk + n);
    return out;
  }

  const TempDir dir{"pty"};
  const std::string folder = dir.string();
  std::string slavePath;
  BoardAlias board;  // as a live board holds it
  std::string alias;
  int master = -1;
};

}  // namespace kestrion::test
