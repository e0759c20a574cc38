// The communication thread's queue: order, the "arrived since emptied" input
// report, waking on a descriptor, and payloads left behind.
#include "linux/posix_queue.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace kestrion {
namespace {

using Clock = std::chrono::steady_clock;

// Exercises the queue's post(), take(), wait() and close(). Some tests post and then wait with a
// zero or short limit to read the queue's state; others post or send a signal from a second thread
// while the main one waits, and QueueWithPipe gives wait() a real descriptor to watch. The first
// argument of wait() is that descriptor, or -1 for none; the second is a limit in milliseconds, or
// -1 for no limit.
Message msg(unsigned id, uintptr_t lParam = 0) {
  return Message{id, 0, lParam};
}

TEST(PosixQueue, TakesInPostingOrder) {
  PosixQueue q(Direction::ToComm);
  // Each lParam is its id plus one, so a payload that ended up with the wrong message would show.
  for (unsigned id : {MSG_REG_GET, MSG_MEAS_HT, MSG_WAKE}) ASSERT_TRUE(q.post(msg(id, id + 1)));
  Message m;
  for (unsigned id : {MSG_REG_GET, MSG_MEAS_HT, MSG_WAKE}) {
    ASSERT_TRUE(q.take(m));
    EXPECT_EQ(m.id, id);
    EXPECT_EQ(m.lParam, id + 1);
  }
  EXPECT_FALSE(q.take(m));
}

TEST(PosixQueue, ReportsInputOnlyForMessagesSinceTheQueueWasEmptied) {
  PosixQueue q(Direction::ToComm);
  EXPECT_EQ(q.wait(-1, 0), WaitResult::Timeout);
  q.post(msg(MSG_WAKE));
  q.post(msg(MSG_WAKE));
  EXPECT_EQ(q.wait(-1, 0), WaitResult::Input);
  Message m;
  ASSERT_TRUE(q.take(m));
  // One message is still queued: the input still counts.
  EXPECT_EQ(q.wait(-1, 0), WaitResult::Input);
  ASSERT_TRUE(q.take(m));
  EXPECT_EQ(q.wait(-1, 20), WaitResult::Timeout);
  q.post(msg(MSG_WAKE));
  EXPECT_EQ(q.wait(-1, 0), WaitResult::Input);
}

TEST(PosixQueue, APostFromAnotherThreadEndsAWaitWithoutTimeLimit) {
  PosixQueue q(Direction::ToComm);
  std::thread poster([&] {
    // Gives the main thread time to start waiting. If the post came first after all, wait() would
    // still report Input.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    q.post(msg(MSG_WAKE));
  });
  EXPECT_EQ(q.wait(-1, -1), WaitResult::Input);
  poster.join();
}

TEST(PosixQueue, ManyPostsBetweenTakesNeverBlockThePoster) {
  PosixQueue q(Direction::ToComm);
  // Far more than the 65536 bytes a Linux pipe holds by default: a queue that wrote one blocking
  // byte per post would hang here.
  for (int i = 0; i < 200000; ++i) ASSERT_TRUE(q.post(msg(MSG_WAKE)));
  Message m;
  int taken = 0;
  while (q.take(m)) ++taken;
  EXPECT_EQ(taken, 200000);
  EXPECT_EQ(q.wait(-1, 0), WaitResult::Timeout);
}

class QueueWithPipe : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds), 0); }
  void TearDown() override {
    // A test that closes an end itself sets it to -1, so that it is not closed twice.
    for (int fd : fds)
      if (fd >= 0) close(fd);
  }
  PosixQueue q{Direction::ToComm};
  int fds[2] = {-1, -1};
};

TEST_F(QueueWithPipe, ReportsTheHandleWhenItHasData) {
  EXPECT_EQ(q.wait(fds[0], 10), WaitResult::Timeout);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_EQ(q.wait(fds[0], 1000), WaitResult::Handle);
}

TEST_F(QueueWithPipe, ReportsTheHandleOnHangUp) {
  // With the only writer gone, the read end reports a hang-up without any data.
  close(fds[1]);
  fds[1] = -1;
  EXPECT_EQ(q.wait(fds[0], 1000), WaitResult::Handle);
}

TEST_F(QueueWithPipe, AClosedDescriptorIsAnInvalidHandle) {
  close(fds[0]);
  const int stale = fds[0];
  fds[0] = -1;
  EXPECT_EQ(q.wait(stale, 1000), WaitResult::FailedInvalidHandle);
}

TEST_F(QueueWithPipe, InputWakesAWaitOnAQuietHandle) {
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    q.post(msg(MSG_REG_GET));
  });
  EXPECT_EQ(q.wait(fds[0], 5000), WaitResult::Input);
  poster.join();
}

// The signal needs a handler, even an empty one: ignored, it would not interrupt poll(), and by
// default SIGUSR1 ends the process.
void ignoreSignal(int) {}

TEST(PosixQueue, ASignalDoesNotEndTheWaitEarly) {
  struct sigaction sa {};
  sa.sa_handler = ignoreSignal;  // no SA_RESTART: poll() sees EINTR
  sigaction(SIGUSR1, &sa, nullptr);
  PosixQueue q(Direction::ToComm);
  const pthread_t waiter = pthread_self();
  std::thread signaller([waiter] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Aimed at the waiting thread; a signal sent to the process could be delivered to another one.
    pthread_kill(waiter, SIGUSR1);
  });
  const auto start = Clock::now();
  EXPECT_EQ(q.wait(-1, 300), WaitResult::Timeout);
  // The signal comes after about 20 ms, so a wait cut short would fall far below 290. The 10 ms
  // under the limit are tolerance.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(290));
  signaller.join();
  signal(SIGUSR1, SIG_DFL);
}

TEST(PosixQueue, AClosedQueueRefusesPostsAndTheCallerKeepsThePayload) {
  PosixQueue q(Direction::ToComm);
  q.close();
  // On the stack on purpose: a queue that released the payload of a refused post would free memory
  // that never came from the heap.
  char name[8] = "USB0";
  EXPECT_FALSE(q.post(msg(MSG_OPEN_PORT, reinterpret_cast<uintptr_t>(name))));
  Message m;
  EXPECT_FALSE(q.take(m));
}

// Under the leak checker this fails if the queue forgets the blocks of
// messages nobody took.
TEST(PosixQueue, ReleasesPayloadsOfMessagesNeverTaken) {
  PosixQueue q(Direction::ToComm);
  char* name = static_cast<char*>(calloc(8, 1));
  std::strcpy(name, "ACM0");
  // After a successful post the block belongs to the queue, so the test does not free it.
  ASSERT_TRUE(q.post(msg(MSG_OPEN_PORT, reinterpret_cast<uintptr_t>(name))));
  ASSERT_TRUE(q.post(msg(MSG_MEAS_HT, 300)));  // a count, not a block
}

}  // namespace
}  // namespace kestrion
