// The Win32 serial driver: opening by name, the failures of an open, and,
// with a COM port whose far end echoes (KESTRION_TEST_COM names it; the
// Windows suite maps one to a pseudo-terminal), reads and writes on the line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "link/comm_thread.h"
#include "win32/win32_port.h"

namespace kestrion {
namespace {

class Host : public SerialHost {
 public:
  void min_rx_byte(uint8_t byte) override { bytes.push_back(byte); }
  void notify(const char* text) override { notices.push_back(text); }
  void readFailed() override { ++failedReads; }

  std::vector<uint8_t> bytes;
  std::vector<std::string> notices;
  int failedReads = 0;
};

class PortTest : public ::testing::Test {
 protected:
  PortTest() { port.attach(&host); }
  Host host;
  Win32Port port;
};

TEST_F(PortTest, AMissingDeviceFailsWithoutANotice) {
  EXPECT_EQ(port.RS232Open("COM199"), 1);
  EXPECT_STREQ(port.devicePath(), "\\\\.\\COM199");
  EXPECT_EQ(port.RS232CheckInit(), 1);
  EXPECT_TRUE(host.notices.empty());
  const unsigned char byte = 0x55;
  EXPECT_EQ(port.RS232Write(&byte, 1), 1);
  EXPECT_EQ(port.RS232Read(), 1);
  EXPECT_FALSE(port.readSignalled());
}

TEST_F(PortTest, TheNameIsCutToSevenCharacters) {
  EXPECT_EQ(port.RS232Open("COM12345678"), 1);
  EXPECT_STREQ(port.devicePath(), "\\\\.\\COM1234");
}

// A named pipe opens like a device but takes no serial settings.
TEST_F(PortTest, ADeviceThatTakesNoSettingsIsClosedAgain) {
  HANDLE server = CreateNamedPipeA("\\\\.\\pipe\\kt", PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                   PIPE_TYPE_BYTE, 1, 64, 64, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  EXPECT_EQ(port.RS232Open("pipe\\kt"), 1);
  EXPECT_EQ(port.RS232CheckInit(), 1);
  ASSERT_EQ(host.notices.size(), 1u);
  EXPECT_EQ(host.notices[0], TXT_TIMEOUTS_FAILED);
  // The client end is gone: the server sees the pipe broken.
  DWORD available = 0;
  EXPECT_FALSE(PeekNamedPipe(server, nullptr, 0, nullptr, &available, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
  CloseHandle(server);
}

class EchoLine : public PortTest {
 protected:
  void SetUp() override {
    const char* name = std::getenv("KESTRION_TEST_COM");
    if (name == nullptr || *name == '\0') GTEST_SKIP() << "no echoing COM port (KESTRION_TEST_COM)";
    ASSERT_EQ(port.RS232Open(name), 0) << name;
    ASSERT_EQ(port.RS232Open(name), 1) << "a second open while open";
    port.RS232StartReadEvent();
  }
  void TearDown() override { port.RS232Close(); }

  // Waits for the pending read like the communication thread and completes
  // it; the bytes it handed on, or -1 when nothing completed in time.
  int completeOneRead(DWORD timeoutMs) {
    const WaitSource source = port.waitSource();
    if (WaitForSingleObject(reinterpret_cast<HANDLE>(source.handle), timeoutMs) != WAIT_OBJECT_0)
      return -1;
    EXPECT_TRUE(port.readSignalled());
    const std::size_t before = host.bytes.size();
    EXPECT_EQ(port.RS232Read(), 0);
    return static_cast<int>(host.bytes.size() - before);
  }
};

TEST_F(EchoLine, ABurstComesBackInOrderInReadsOfAtMost32Bytes) {
  std::vector<unsigned char> burst(100);
  for (std::size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<unsigned char>(i * 7 + 1);
  ASSERT_EQ(port.RS232Write(burst.data(), static_cast<unsigned long>(burst.size())), 0);
  for (int reads = 0; host.bytes.size() < burst.size() && reads < 50; ++reads) {
    const int got = completeOneRead(5000);
    ASSERT_GE(got, 0) << "a read did not complete";
    EXPECT_LE(got, 32);
  }
  EXPECT_EQ(host.bytes, std::vector<uint8_t>(burst.begin(), burst.end()));
  EXPECT_EQ(host.failedReads, 0);
}

TEST_F(EchoLine, ASilentLineEndsEachReadEmptyAndReadsOn) {
  for (int i = 0; i < 2; ++i) EXPECT_EQ(completeOneRead(5000), 0);
  EXPECT_EQ(port.RS232CheckInit(), 0);
  EXPECT_EQ(host.failedReads, 0);
}

TEST_F(EchoLine, CloseEndsTheReadAndASecondCloseDoesNothing) {
  port.RS232Close();
  EXPECT_EQ(port.RS232CheckInit(), 1);
  EXPECT_EQ(port.RS232Read(), 1);
  port.RS232Close();
  EXPECT_TRUE(host.notices.empty());
}

}  // namespace
}  // namespace kestrion
