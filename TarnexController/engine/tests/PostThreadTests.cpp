/*
 * Tests the queue through which a worker thread has calls run on the thread that created it.
 * PostMethod queues a call and posts a CM_EXECPROC notice to the worker's window, while
 * Synchronize makes the worker wait for its call. The tests play the creator: they dispatch
 * notices one at a time or through pump, or let WaitFor serve the sent calls. Each worker lives in
 * an inner scope, and a pump after it handles what its destruction leaves behind.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/PostThread.h"
#include "enginetesting/SimulatedDriver.h"
#include "kernel/Synch.h"

namespace controller {
namespace {

// A post thread whose body the test gives.
class Worker final : public TPostThread {
 public:
  explicit Worker(std::function<void(Worker&)> body = {}) : TPostThread(true), body_(std::move(body)) {}
  // Called here because body_ and this class's Execute are already gone once the base destructor
  // runs.
  ~Worker() override { EndThread(); }

  using TPostThread::Synchronize;

 protected:
  void Execute() override {
    if (body_) body_(*this);
  }

 private:
  std::function<void(Worker&)> body_;
};

// Dispatches one waiting CM_EXECPROC of `worker`; false when none waits.
bool dispatchOne(Worker& worker) {
  MSG message;
  if (!PeekMessage(&message, worker.Window(), CM_EXECPROC, CM_EXECPROC, PM_REMOVE)) return false;
  DispatchMessage(&message);
  return true;
}

TEST(PostThreadTest, PostedCallsRunInOrderAndALaterNoticeFindsTheQueueEmpty) {
  std::vector<int> calls;
  {
    Worker worker;
    worker.PostMethod([&] { calls.push_back(1); });
    worker.PostMethod([&] { calls.push_back(2); });
    // One notice runs the whole queue, so the second notice, still waiting, has nothing left to
    // do.
    ASSERT_TRUE(dispatchOne(worker));
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    ASSERT_TRUE(dispatchOne(worker));
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  }
  pump();
}

TEST(PostThreadTest, ARaisingCallEndsItsPassAndTheNextEntryRunsOnTheFollowingPass) {
  std::vector<int> calls;
  {
    Worker worker;
    worker.PostMethod([&] { calls.push_back(1); });
    worker.PostMethod([&] { throw std::runtime_error("posted call failed"); });
    worker.PostMethod([&] { calls.push_back(3); });
    // The first pass runs call 1 and stops at the exception; call 3 stays queued for the second
    // notice.
    ASSERT_TRUE(dispatchOne(worker));
    EXPECT_EQ(calls, (std::vector<int>{1}));
    ASSERT_TRUE(dispatchOne(worker));
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
  }
  pump();
}

// Entries whose notice could not be posted (a full queue) still run once a call raised.
TEST(PostThreadTest, EntriesLeftAfterARaisingCallRunWithoutAFurtherNotice) {
  std::vector<int> calls;
  {
    Worker worker;
    // Leaves exactly one free place in the message queue, which the first PostMethod's notice
    // takes.
    for (std::size_t i = 1; i < MESSAGE_QUEUE_LIMIT; ++i) PostMessage(worker.Window(), WM_USER, 0, 0);
    EXPECT_TRUE(worker.PostMethod([] { throw std::runtime_error("posted call failed"); }));
    // False means that the notice could not be posted; the entry itself stays in the queue.
    EXPECT_FALSE(worker.PostMethod([&] { calls.push_back(2); }));
    pump();
    EXPECT_EQ(calls, (std::vector<int>{2}));
  }
  pump();
}

TEST(PostThreadTest, DestroyingTheObjectDropsItsPendingCalls) {
  int calls = 0;
  {
    Worker worker;
    for (int i = 0; i < 3; ++i) worker.PostMethod([&] { ++calls; });
  }
  pump();
  EXPECT_EQ(calls, 0);
}

TEST(PostThreadTest, AWorkerPostsFromItsThreadAndTheCreatorRunsTheCall) {
  DWORD creator = GetCurrentThreadId();
  DWORD ranOn = 0;
  DWORD postedFrom = 0;
  {
    Worker worker([&](Worker& self) {
      postedFrom = GetCurrentThreadId();
      self.PostMethod([&] { ranOn = GetCurrentThreadId(); });
    });
    worker.Resume();
    worker.WaitFor();
    // Exactly one message is waiting, so WaitFor has left the posted call alone and the thread's
    // end has posted nothing.
    EXPECT_EQ(pump(), 1);
  }
  pump();
  EXPECT_NE(postedFrom, creator);
  EXPECT_EQ(ranOn, creator);
}

TEST(PostThreadTest, ASynchronousCallRunsOnTheCreatorAndItsErrorReachesTheWorker) {
  DWORD ranOn = 0;
  std::string caught;
  {
    Worker worker([&](Worker& self) {
      self.Synchronize([&] { ranOn = GetCurrentThreadId(); });
      try {
        self.Synchronize([] { throw std::runtime_error("sent call failed"); });
      } catch (const std::runtime_error& error) { caught = error.what(); }
    });
    worker.Resume();
    // The creator has to serve the sent calls while it waits here; otherwise the worker would
    // block in Synchronize and never finish.
    worker.WaitFor();
  }
  pump();
  EXPECT_EQ(ranOn, GetCurrentThreadId());
  EXPECT_EQ(caught, "sent call failed");
}

TEST(PostThreadTest, ABodyThatReturnsAtOnceStillRunsItsTerminationCallbackThroughASend) {
  DWORD ranOn = 0;
  TPostThread* sender = nullptr;
  {
    Worker worker;
    worker.SetOnTerminate([&](TPostThread& thread) {
      ranOn = GetCurrentThreadId();
      sender = &thread;
      EXPECT_TRUE(thread.Finished());
    });
    worker.Resume();
    EXPECT_EQ(worker.WaitFor(), 0u);
    // Checked before any pump, which shows that the callback was sent and had run by the time
    // WaitFor returned.
    EXPECT_EQ(sender, &worker);
  }
  pump();
  EXPECT_EQ(ranOn, GetCurrentThreadId());
}

LRESULT otherProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

TEST(PostThreadTest, AClassLeftByAnEarlierInstanceOfTheModuleIsRegisteredAnew) {
  // A window class can't be unregistered while one of its windows still exists.
  pump();  // windows of earlier tests go
  UnregisterClass(PostWindowClass);
  WNDCLASS earlier{otherProcedure, PostWindowClass};
  ASSERT_NE(RegisterClass(&earlier), 0);
  int calls = 0;
  {
    Worker worker;
    worker.PostMethod([&] { ++calls; });
    pump();
  }
  pump();
  // With the earlier procedure still in place, the notice would go to DefWindowProc and the call
  // would not run.
  EXPECT_EQ(calls, 1);
  WNDCLASS now{};
  ASSERT_TRUE(GetClassInfo(PostWindowClass, &now));
  EXPECT_NE(now.lpfnWndProc, &otherProcedure);
}

}  // namespace
}  // namespace controller
