// The Win32 channels: thread messages into the communication thread's own
// queue, and the wait that wakes on new input, on an event, or on a time-out.
#include <gtest/gtest.h>
#include <process.h>

#include <functional>
#include <vector>

#include "win32/win_channels.h"

namespace kestrion {
namespace {

// A thread with its own message queue running one body, as the
// communication thread does.
class QueueThread {
 public:
  // Returns once the new thread has signalled that its message queue exists, or after five
  // seconds. The event is created before the thread because the thread sets it.
  explicit QueueThread(std::function<void()> body) : body_(std::move(body)) {
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    unsigned id = 0;
    handle_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &QueueThread::run, this, 0, &id));
    id_ = id;
    WaitForSingleObject(ready_, 5000);
  }
  // The thread uses this object, so it is waited for before the handles go. A handle from
  // _beginthreadex stays open after the thread ends and has to be closed here.
  ~QueueThread() {
    join();
    CloseHandle(handle_);
    CloseHandle(ready_);
  }
  // A copy would close the same two handles a second time.
  QueueThread(const QueueThread&) = delete;
  QueueThread& operator=(const QueueThread&) = delete;

  DWORD id() const { return id_; }
  // May be called more than once: a thread's handle stays signalled after the thread has ended, so
  // the destructor's wait returns at once after a test's own join.
  bool join() { return WaitForSingleObject(handle_, 10000) == WAIT_OBJECT_0; }

 private:
  static unsigned __stdcall run(void* self) {
    auto* t = static_cast<QueueThread*>(self);
    MSG msg;
    // Windows gives a thread its message queue at its first message call, and posting to a thread
    // without one fails. This peek removes nothing and comes before the event that releases the
    // constructor.
    PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    SetEvent(t->ready_);
    t->body_();
    return 0;
  }
  std::function<void()> body_;
  HANDLE ready_ = nullptr;
  HANDLE handle_ = nullptr;
  DWORD id_ = 0;
};

TEST(ThreadChannel, PostsReachTheThreadInOrderWithBothWords) {
  std::vector<Message> got;
  // `got` is declared before the thread object and so outlives it, even when an assertion leaves
  // the test early.
  QueueThread t([&] {
    ThreadQueue queue;
    while (got.size() < 3) {
      // A wait without input ends the body, so a lost message shows up as a wrong count after the
      // join and not as a hang.
      if (queue.wait(-1, 5000) != WaitResult::Input) return;
      Message m;
      while (queue.take(m)) got.push_back(m);
    }
  });
  ThreadChannel channel;
  channel.setThread(t.id());
  ASSERT_TRUE(channel.post({MSG_OPEN_PORT, 0, 0x1234}));
  ASSERT_TRUE(channel.post({MSG_MEAS_HT, 7, 300}));
  ASSERT_TRUE(channel.post({WM_DESTROY_ID, 0, 0}));
  // The join must come before `got` is read: it is what keeps the two threads from using the
  // vector at the same time.
  ASSERT_TRUE(t.join());
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].id, MSG_OPEN_PORT);
  EXPECT_EQ(got[0].lParam, 0x1234u);
  EXPECT_EQ(got[1].id, MSG_MEAS_HT);
  EXPECT_EQ(got[1].wParam, 7u);
  EXPECT_EQ(got[1].lParam, 300u);
  EXPECT_EQ(got[2].id, WM_DESTROY_ID);
}

TEST(ThreadChannel, PostsFailWithoutAReceiver) {
  ThreadChannel none;
  EXPECT_FALSE(none.post({MSG_REG_GET, 0, 0}));

  QueueThread t([] {});
  ASSERT_TRUE(t.join());
  ThreadChannel ended;
  ended.setThread(t.id());
  EXPECT_FALSE(ended.post({MSG_REG_GET, 0, 0}));

  WindowChannel noWindow;
  EXPECT_FALSE(noWindow.post({MSG_MSGBOX, 0, 0}));
}

// The wait on the test's own queue, the way the communication thread waits.
class OwnQueue : public ::testing::Test {
 protected:
  // The tests in this program may share one thread and hence one queue, so messages left from
  // earlier are drained before each test.
  void SetUp() override {
    MSG msg;
    PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    Message m;
    while (queue.take(m)) {
    }
    event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  void TearDown() override { CloseHandle(event); }
  bool postToSelf(unsigned id) { return PostThreadMessageA(GetCurrentThreadId(), id, 0, 0) != 0; }
  intptr_t eventHandle() const { return reinterpret_cast<intptr_t>(event); }

  ThreadQueue queue;
  HANDLE event = nullptr;
};

TEST_F(OwnQueue, InputWakesOnlyUntilTheQueueHasBeenRead) {
  EXPECT_EQ(queue.wait(-1, 30), WaitResult::Timeout);
  ASSERT_TRUE(postToSelf(MSG_WAKE));
  EXPECT_EQ(queue.wait(eventHandle(), 1000), WaitResult::Input);
  Message m;
  ASSERT_TRUE(queue.take(m));
  EXPECT_EQ(m.id, MSG_WAKE);
  // The failed take matters: it shows the queue read to its end, after which the wait may sleep
  // again.
  EXPECT_FALSE(queue.take(m));
  EXPECT_EQ(queue.wait(eventHandle(), 30), WaitResult::Timeout);
}

TEST_F(OwnQueue, TheEventWakesTheWait) {
  // The event is manual-reset and stays signalled after the first wait, so the time-out below can
  // only mean that it was not being watched.
  SetEvent(event);
  EXPECT_EQ(queue.wait(eventHandle(), 1000), WaitResult::Handle);
  // Without a handle the event is not watched.
  EXPECT_EQ(queue.wait(-1, 30), WaitResult::Timeout);
}

TEST_F(OwnQueue, AnInvalidHandleFailsTheWait) {
  HANDLE gone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  CloseHandle(gone);
  EXPECT_EQ(queue.wait(reinterpret_cast<intptr_t>(gone), 30), WaitResult::FailedInvalidHandle);
}

}  // namespace
}  // namespace kestrion
