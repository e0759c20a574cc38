// The Win32 serial driver with reads that end at once, which a real line
// does only now and then: this program's ReadFile is a stand-in that
// completes each read at once (with bytes, or empty) or fails it at once. It
// needs a real COM port to open (KESTRION_TEST_COM), since the open
// configures the line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "win32/win32_port.h"

namespace kestrion {
namespace {

enum class ReadMode { CompleteAtOnce, FailAtOnce };

// More immediate reads than this in a row mean a loop without end: the
// stand-in then fails the read so that the test can report it.
constexpr int kEndlessReads = 100;

class Host : public SerialHost {
 public:
  void min_rx_byte(uint8_t byte) override { bytes.push_back(byte); }
  void notify(const char*) override {}
  void readFailed() override { ++failedReads; }

  std::vector<uint8_t> bytes;
  int failedReads = 0;
};

// What the stand-in does; a free function's state, so one for the program.
struct StandIn {
  ReadMode mode = ReadMode::CompleteAtOnce;
  std::vector<unsigned char> nextBytes;  // what the next completion returns
  const Host* host = nullptr;
  int calls = 0;
  std::vector<std::size_t> handedOnAtCall;  // bytes the host held at each call
} standIn;

BOOL WINAPI readFile(HANDLE, LPVOID buffer, DWORD size, LPDWORD got, LPOVERLAPPED record) {
  ++standIn.calls;
  standIn.handedOnAtCall.push_back(standIn.host->bytes.size());
  ReadMode mode = standIn.mode;
  if (mode == ReadMode::CompleteAtOnce && standIn.calls > kEndlessReads)
    mode = ReadMode::FailAtOnce;
  switch (mode) {
    case ReadMode::CompleteAtOnce: {
      // As the system completes an overlapped read at once: the record
      // filled in, its event set.
      const DWORD n = static_cast<DWORD>(std::min<std::size_t>(size, standIn.nextBytes.size()));
      std::memcpy(buffer, standIn.nextBytes.data(), n);
      standIn.nextBytes.clear();
      record->Internal = 0;
      record->InternalHigh = n;
      *got = n;
      SetEvent(record->hEvent);
      return TRUE;
    }
    case ReadMode::FailAtOnce:
      // As the system fails a read before it starts: the record still says
      // pending and its event was reset, never to be set.
      record->Internal = STATUS_PENDING;
      ResetEvent(record->hEvent);
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
  }
  return FALSE;
}

}  // namespace
}  // namespace kestrion

// The driver calls ReadFile through this import slot; defined here, it takes
// the place of the one in kernel32's import library.
extern "C" {
decltype(&ReadFile) __imp_ReadFile = kestrion::readFile;
}

namespace kestrion {
namespace {

class ImmediateReads : public ::testing::Test {
 protected:
  void SetUp() override {
    standIn = StandIn{};
    standIn.host = &host;
    port.attach(&host);
    const char* name = std::getenv("KESTRION_TEST_COM");
    if (name == nullptr || *name == '\0') GTEST_SKIP() << "no COM port (KESTRION_TEST_COM)";
    ASSERT_EQ(port.RS232Open(name), 0) << name;
  }
  void TearDown() override { port.RS232Close(); }

  Host host;
  Win32Port port;
};

TEST_F(ImmediateReads, AnEmptyReadAtOnceWaitsForTheNextPass) {
  standIn.mode = ReadMode::CompleteAtOnce;
  standIn.nextBytes = {1, 2, 3};
  port.RS232StartReadEvent();
  // The bytes went to the host before the next read was issued; the empty
  // read after them ends the call, its event set for the wait.
  EXPECT_EQ(standIn.handedOnAtCall, (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(host.bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(port.readSignalled());

  // The wait's pass completes it and issues one read, no more.
  EXPECT_EQ(port.RS232Read(), 0);
  EXPECT_EQ(standIn.calls, 3);
  EXPECT_EQ(host.bytes.size(), 3u);
  EXPECT_EQ(host.failedReads, 0);
}

TEST_F(ImmediateReads, CloseAfterAReadThatFailedAtOnceReturns) {
  standIn.mode = ReadMode::FailAtOnce;
  port.RS232StartReadEvent();
  EXPECT_EQ(host.failedReads, 1);
  // Waiting for that read would never end: a hang here is the fault.
  port.RS232Close();
  EXPECT_EQ(port.RS232CheckInit(), 1);
}

}  // namespace
}  // namespace kestrion
