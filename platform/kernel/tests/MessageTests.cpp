/*
 * Exercises window messages, cross-thread sends, window classes, wake handlers and timers under a
 * virtual clock. Windows made by the tests carry a pointer to a Receiver in their user data;
 * receiveMessage logs each message there and lets the Receiver's callback choose the result. A
 * window's messages are handled on the thread that created it, so tests either pump on their own
 * thread or start one that does. Timer tests advance the clock and then compare tick counts or the
 * number of messages pumped.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "kernel/Synch.h"
#include "kernel/Thread.h"
#include "kernel/VirtualClock.h"
#include "kernel/Window.h"

namespace {

constexpr UINT CM_SENDPROC = 0x8FFD;
constexpr UINT CM_EXECPROC = 0x8FFF;

// Window procedure of the tests: the window's user data points at a Receiver.
struct Receiver {
  std::vector<UINT> messages;
  std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> onMessage;
};

// A window without user data falls back to DefWindowProc. That covers messages that come before
// the pointer is set and those after Worker's destructor has cleared it.
LRESULT receiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* receiver = reinterpret_cast<Receiver*>(GetWindowLongPtr(window, GWLP_USERDATA));
  if (!receiver) return DefWindowProc(window, message, wParam, lParam);
  // Logged before the callback runs, because the callback may destroy the Receiver.
  receiver->messages.push_back(message);
  return receiver->onMessage ? receiver->onMessage(window, message, wParam, lParam) : 0;
}

class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The result is not checked: if an earlier test in the same process left the class registered,
    // this call fails and the class stays usable.
    WNDCLASS windowClass{receiveMessage, "KernelTestWindow"};
    RegisterClass(&windowClass);
  }
  void TearDown() override {
    for (HANDLE handle : handles_) CloseHandle(handle);
  }

  // The window keeps only the receiver's address, so the receiver must outlive every message
  // dispatched to the window.
  HWND window(Receiver& receiver) {
    HWND w = CreateWindowEx(0, "KernelTestWindow", "", 0);
    SetWindowLongPtr(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&receiver));
    return w;
  }
  // TearDown closes the handle but does not wait for the thread. A test that passes a local as the
  // parameter must itself wait until the thread is done with it.
  HANDLE thread(LPTHREAD_START_ROUTINE start, void* parameter) {
    HANDLE t = CreateThread(nullptr, 0, start, parameter, 0, nullptr);
    handles_.push_back(t);
    return t;
  }
  // Counts the messages taken from the queue, timer messages included. Sends from other threads
  // run inside PeekMessage and are not counted.
  static int pump() {
    MSG message;
    int count = 0;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessage(&message);
      ++count;
    }
    return count;
  }
  // Waits for `handle` while running what other threads send to this one.
  static DWORD waitServingSends(HANDLE handle) {
    for (;;) {
      DWORD result = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_SENDMESSAGE);
      // With one handle, WAIT_OBJECT_0 is the handle itself and WAIT_OBJECT_0 + 1 means a send has
      // arrived.
      if (result != WAIT_OBJECT_0 + 1) return result;
      MSG message;
      // Peeking runs the waiting sends; PM_NOREMOVE leaves posted messages queued, which the tests
      // that check overtaking rely on.
      PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
    }
  }

  kernel::VirtualClock clock_;
  std::vector<HANDLE> handles_;
};

TEST_F(MessageTest, PostedMessagesArriveInOrderAndObeyTheFilter) {
  Receiver receiver;
  HWND w = window(receiver);
  for (UINT message : {WM_USER + 1, WM_USER + 2, WM_USER + 3}) ASSERT_TRUE(PostMessage(w, message, 0, 0));

  MSG message;
  // The filter skips the first message although it is older, and without removal the same message
  // can be found again below.
  ASSERT_TRUE(PeekMessage(&message, w, WM_USER + 2, WM_USER + 3, PM_NOREMOVE));
  EXPECT_EQ(message.message, WM_USER + 2);
  ASSERT_TRUE(PeekMessage(&message, w, WM_USER + 2, WM_USER + 2, PM_REMOVE));
  EXPECT_FALSE(PeekMessage(&message, w, WM_USER + 2, WM_USER + 2, PM_NOREMOVE));
  // The filtered peek removed the second of three messages, so the first and third remain, in
  // their order.
  EXPECT_EQ(pump(), 2);
  EXPECT_EQ(receiver.messages, (std::vector<UINT>{WM_USER + 1, WM_USER + 3}));
  DestroyWindow(w);
}

TEST_F(MessageTest, SendFromAnotherThreadReturnsTheReceiversResultAndOvertakesPosts) {
  Receiver receiver;
  receiver.onMessage = [](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
    return message == CM_SENDPROC ? static_cast<LRESULT>(wParam * 2) : 0;
  };
  HWND w = window(receiver);
  struct Job {
    HWND window;
    LRESULT result = 0;
  } job{w};
  HANDLE worker = thread(
      [](void* p) -> DWORD {
        auto* j = static_cast<Job*>(p);
        // Posted before the send, yet it stays queued while the test thread serves only sends. The
        // receiver therefore logs CM_SENDPROC first, and its result is 21 * 2 = 42.
        PostMessage(j->window, CM_EXECPROC, 0, 0);
        j->result = SendMessage(j->window, CM_SENDPROC, 21, 0);
        return 0;
      },
      &job);
  EXPECT_EQ(waitServingSends(worker), WAIT_OBJECT_0);
  EXPECT_EQ(job.result, 42);
  EXPECT_EQ(receiver.messages, (std::vector<UINT>{CM_SENDPROC}));
  pump();
  EXPECT_EQ(receiver.messages, (std::vector<UINT>{CM_SENDPROC, CM_EXECPROC}));
  DestroyWindow(w);
}

// Two threads send to each other at the same moment; each answers the other's
// send while it waits for its own, and stays until the other has its answer.
struct Side {
  Receiver receiver;
  HWND own = nullptr;
  Side* other = nullptr;
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE answered = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // Shared by both sides and closed by the test, so the destructor leaves it alone.
  HANDLE go = nullptr;
  LRESULT result = 0;
  ~Side() {
    CloseHandle(ready);
    CloseHandle(answered);
  }
};

DWORD crossSend(void* p) {
  auto* side = static_cast<Side*>(p);
  side->receiver.onMessage = [](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
    return static_cast<LRESULT>(wParam + 1);
  };
  // Created on this thread so that this thread answers what is sent to it.
  side->own = CreateWindowEx(0, "KernelTestWindow", "", 0);
  SetWindowLongPtr(side->own, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&side->receiver));
  // Set only after own and its user data are in place, because the other side reads own as soon as
  // go is set.
  SetEvent(side->ready);
  WaitForSingleObject(side->go, INFINITE);
  // Both threads block here at once. Each send can return only if the other thread serves it while
  // waiting in its own SendMessage; the answer is 10 + 1 = 11.
  side->result = SendMessage(side->other->own, WM_USER, 10, 0);
  SetEvent(side->answered);
  // A thread's windows go when it ends, and a send pending on one then returns 0. Leaving before
  // the other side has its answer could turn its 11 into 0.
  while (MsgWaitForMultipleObjects(1, &side->other->answered, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
    MSG message;
    PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
  }
  return 0;
}

TEST_F(MessageTest, CrossedSendsAreBothAnswered) {
  HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  Side a, b;
  a.go = b.go = go;
  a.other = &b;
  b.other = &a;
  HANDLE threads[] = {thread(crossSend, &a), thread(crossSend, &b)};
  HANDLE ready[] = {a.ready, b.ready};
  // Both windows must exist before either side sends.
  WaitForMultipleObjects(2, ready, TRUE, INFINITE);
  SetEvent(go);
  // The threads use a and b by address, so both must have ended before these locals go.
  EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(a.result, 11);
  EXPECT_EQ(b.result, 11);
  CloseHandle(go);
}

// A worker in the manner of the controller's workers: a thread plus a hidden
// window on the creating thread; the worker posts its completion, and the
// completion call destroys the worker, window and all.
class Worker {
 public:
  explicit Worker(std::function<void(Worker*)> onComplete) : onComplete_(std::move(onComplete)) {
    window_ = CreateWindowEx(0, "KernelTestWindow", "", 0);
    receiver_.onMessage = [this](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
      if (message == CM_EXECPROC && onComplete_) onComplete_(this);  // may delete this
      return 0;
    };
    SetWindowLongPtr(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&receiver_));
    // Started last, because the thread posts to window_, which must exist by then.
    thread_ = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
          auto* self = static_cast<Worker*>(p);
          // Two completions are posted so that one is still queued when the first destroys the
          // worker.
          PostMessage(self->window_, CM_EXECPROC, 0, 0);
          PostMessage(self->window_, CM_EXECPROC, 0, 0);
          return 0;
        },
        this, 0, nullptr);
  }
  ~Worker() {
    // Waiting first means both posts have been made before the window goes, and the thread no
    // longer uses this object.
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    // receiver_ is about to go, so messages that reach the window during its destruction must no
    // longer find it.
    SetWindowLongPtr(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
    ++destroyed;
  }
  HWND window() const { return window_; }

  static inline int destroyed = 0;

 private:
  std::function<void(Worker*)> onComplete_;
  Receiver receiver_;
  HWND window_;
  HANDLE thread_;
};

TEST_F(MessageTest, WorkerDestroyedInsideItsOwnDeliveredCall) {
  // The counter is static and keeps its value between tests.
  Worker::destroyed = 0;
  int completions = 0;
  auto* worker = new Worker([&](Worker* w) {
    ++completions;
    delete w;
  });
  HWND w = worker->window();
  MSG message;
  // The loop watches the static counter because the worker pointer dangles once the completion has
  // run.
  while (Worker::destroyed == 0) {
    if (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
      DispatchMessage(&message);
    else
      MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
  }
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(pump(), 0);  // the second completion went with the window
}

TEST_F(MessageTest, WindowsOfAnEndedThreadAreGoneAndSendsToThemReturnZero) {
  struct Job {
    HWND window = nullptr;
  } job;
  // The thread ends without destroying its window, leaving that to the end of the thread.
  HANDLE worker = thread(
      [](void* p) -> DWORD {
        static_cast<Job*>(p)->window = CreateWindowEx(0, "KernelTestWindow", "", 0);
        return 0;
      },
      &job);
  WaitForSingleObject(worker, INFINITE);
  ASSERT_NE(job.window, nullptr);
  EXPECT_FALSE(IsWindow(job.window));
  EXPECT_EQ(SendMessage(job.window, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessage(job.window, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(MessageTest, PendingSendIsReleasedWhenTheReceiverEnds) {
  struct Job {
    HWND window = nullptr;
    HANDLE created = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE quit = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  } job;
  // This thread owns the window but only waits on an event, so a send to it can't be answered.
  thread(
      [](void* p) -> DWORD {
        auto* j = static_cast<Job*>(p);
        j->window = CreateWindowEx(0, "KernelTestWindow", "", 0);
        SetEvent(j->created);
        WaitForSingleObject(j->quit, INFINITE);  // never pumps
        return 0;
      },
      &job);
  WaitForSingleObject(job.created, INFINITE);
  struct Sender {
    HWND window;
    // Starts at -1 so that the 0 of a released send can be told from no result at all.
    LRESULT result = -1;
  } sender{job.window};
  HANDLE sending = thread(
      [](void* p) -> DWORD {
        auto* s = static_cast<Sender*>(p);
        s->result = SendMessage(s->window, WM_USER, 0, 0);
        return 0;
      },
      &sender);
  clock_.settle();
  // The sender is still blocked: the window exists, but its thread serves no sends.
  EXPECT_EQ(WaitForSingleObject(sending, 0), WAIT_TIMEOUT);
  // The receiver's thread now ends, which takes its window away and releases the send with 0.
  SetEvent(job.quit);
  EXPECT_EQ(WaitForSingleObject(sending, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(sender.result, 0);
  CloseHandle(job.created);
  CloseHandle(job.quit);
}

TEST_F(MessageTest, FullQueueRefusesPosts) {
  Receiver receiver;
  HWND w = window(receiver);
  // Fills the queue exactly to its limit, so the next post is the first one refused.
  for (std::size_t i = 0; i < MESSAGE_QUEUE_LIMIT; ++i) ASSERT_TRUE(PostMessage(w, WM_USER, 0, 0));
  EXPECT_FALSE(PostMessage(w, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
  DestroyWindow(w);
  // The queued messages went with their window; none is left to dispatch.
  EXPECT_EQ(pump(), 0);
}

TEST_F(MessageTest, AProcessWithAllItsWindowsGetsNoMoreUntilOneIsDestroyed) {
  std::vector<HWND> windows;
  HWND refused = nullptr;
  // Tries one window more than the limit, so a refusal must come within the loop even if the
  // process had no windows before.
  for (std::size_t i = 0; i <= WINDOW_LIMIT; ++i) {
    refused = CreateWindowEx(0, "KernelTestWindow", "", 0);
    if (!refused) break;
    windows.push_back(refused);
  }
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
  // Windows that already exist may use up part of the limit, so the test asks for more than half
  // rather than the exact number.
  EXPECT_GT(windows.size(), WINDOW_LIMIT / 2);
  DestroyWindow(windows.back());
  // The new handle replaces the destroyed one, so the loop below destroys each window once.
  windows.back() = CreateWindowEx(0, "KernelTestWindow", "", 0);
  EXPECT_NE(windows.back(), nullptr);
  for (HWND w : windows) DestroyWindow(w);
}

TEST_F(MessageTest, ClassesAreRegisteredOnceAndKeptWhileTheyHaveWindows) {
  WNDCLASS info{};
  // Class names ignore case: SetUp registered the name in mixed case, and it is found in lower
  // case here and refused in upper case below.
  ASSERT_TRUE(GetClassInfo("kerneltestwindow", &info));
  EXPECT_EQ(info.lpfnWndProc, &receiveMessage);
  WNDCLASS again{receiveMessage, "KERNELTESTWINDOW"};
  EXPECT_EQ(RegisterClass(&again), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

  Receiver receiver;
  HWND w = window(receiver);
  // One existing window is enough to block this; the same call succeeds after DestroyWindow.
  EXPECT_FALSE(UnregisterClass("KernelTestWindow"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  DestroyWindow(w);
  // Leaves the class unregistered; the next test's SetUp registers it again.
  EXPECT_TRUE(UnregisterClass("KernelTestWindow"));
  EXPECT_FALSE(GetClassInfo("KernelTestWindow", &info));
  EXPECT_EQ(CreateWindowEx(0, "KernelTestWindow", "", 0), nullptr);
}

TEST_F(MessageTest, WakeHandlerHearsOfEveryArrival) {
  // Atomic because the handler may run on the thread that posts or sends.
  std::atomic<int> wakes{0};
  SetMessageQueueWakeHandler([&] { ++wakes; });
  Receiver receiver;
  HWND w = window(receiver);
  PostMessage(w, WM_USER, 0, 0);
  HANDLE sender = thread(
      [](void* p) -> DWORD {
        SendMessage(static_cast<HWND>(p), WM_USER + 1, 0, 0);
        return 0;
      },
      w);
  EXPECT_EQ(waitServingSends(sender), WAIT_OBJECT_0);
  // One wake for the post and one for the send.
  EXPECT_EQ(wakes, 2);
  // The handler refers to the local counter, so it is removed before that goes out of scope.
  SetMessageQueueWakeHandler(nullptr);
  pump();
  DestroyWindow(w);
}

// Timers.

// The tick counts of the WM_TIMER messages a window received.
struct TimerLog {
  Receiver receiver;
  std::vector<DWORD> ticks;
  TimerLog() {
    // The callback captures this object's address, so a TimerLog must stay where it was built and
    // not be copied.
    receiver.onMessage = [this](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
      if (message == WM_TIMER) ticks.push_back(GetTickCount());
      return 0;
    };
  }
};

// A thread that waits for input and pumps it, as a window's thread does, until WM_QUIT_TEST.
constexpr UINT WM_QUIT_TEST = WM_APP + 7;

// The members from log to window are shared with the test, which must keep the object alive until
// run returns.
struct TimedWindowThread {
  TimerLog log;
  UINT elapse;
  HWND window = nullptr;
  static DWORD run(void* p) {
    auto* self = static_cast<TimedWindowThread*>(p);
    self->window = CreateWindowEx(0, "KernelTestWindow", "", 0);
    SetWindowLongPtr(self->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&self->log.receiver));
    // The timer is set on the window's own thread; from another thread it would be refused, as a
    // later test shows.
    SetTimer(self->window, 1, self->elapse, nullptr);
    for (;;) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
      MSG message;
      // Empties the queue before waiting again, since one wake may stand for several messages.
      while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT_TEST) return 0;
        DispatchMessage(&message);
      }
    }
  }
};

TEST_F(MessageTest, WindowTimerFollowsTheVirtualClockOnAPumpingThread) {
  TimedWindowThread timed{{}, 200};
  HANDLE worker = thread(TimedWindowThread::run, &timed);
  clock_.advance(1000);
  // A single advance of 1000 yields five separate ticks, 1000 / 200, each seen at its own time.
  // The clock must therefore stop at each period until the thread has handled it.
  EXPECT_EQ(timed.log.ticks, (std::vector<DWORD>{200, 400, 600, 800, 1000}));
  PostMessage(timed.window, WM_QUIT_TEST, 0, 0);
  EXPECT_EQ(WaitForSingleObject(worker, INFINITE), WAIT_OBJECT_0);
}

// A thread whose own event loop sleeps outside the kernel (in poll) and is woken through a
// pipe by the queue's wake handler, which takes its time, as a busy machine would.
struct OtherLoopThread {
  TimerLog log;
  HWND window = nullptr;
  // The read end comes first and the write end second, as pipe fills them in.
  int wake[2] = {-1, -1};
  static DWORD run(void* p) {
    auto* self = static_cast<OtherLoopThread*>(p);
    self->window = CreateWindowEx(0, "KernelTestWindow", "", 0);
    SetWindowLongPtr(self->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&self->log.receiver));
    SetMessageQueueWakeHandler([fd = self->wake[1]] {
      // This delay is real time, not virtual: the clock must hold still although the loop wakes
      // about 20 ms late.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      (void)!write(fd, "w", 1);
    });
    SetTimer(self->window, 1, 200, nullptr);
    for (;;) {
      // The idle mark brackets the sleep in poll: set just before it, and cleared after waking but
      // before the queue is read.
      SetMessageQueueIdle(TRUE);
      pollfd woken{self->wake[0], POLLIN, 0};
      poll(&woken, 1, -1);
      // One read may swallow several wake bytes, so the loop below empties the whole queue rather
      // than taking one message per byte.
      char bytes[64];
      (void)!read(self->wake[0], bytes, sizeof bytes);
      SetMessageQueueIdle(FALSE);
      MSG message;
      while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT_TEST) {
          // The handler writes to a pipe that the test closes once this thread has ended, so timer
          // and handler are taken off first.
          KillTimer(self->window, 1);
          SetMessageQueueWakeHandler(nullptr);
          return 0;
        }
        DispatchMessage(&message);
      }
    }
  }
};

TEST_F(MessageTest, VirtualClockWaitsForALoopWokenOutsideTheKernel) {
  OtherLoopThread other;
  ASSERT_EQ(pipe(other.wake), 0);
  HANDLE worker = thread(OtherLoopThread::run, &other);
  clock_.advance(1000);
  EXPECT_EQ(other.log.ticks, (std::vector<DWORD>{200, 400, 600, 800, 1000}));
  PostMessage(other.window, WM_QUIT_TEST, 0, 0);
  // The pipe may be closed only after the thread has stopped polling it.
  EXPECT_EQ(WaitForSingleObject(worker, INFINITE), WAIT_OBJECT_0);
  close(other.wake[0]);
  close(other.wake[1]);
}

// A window of the test's thread that logs its timer messages.
class WindowTimerTest : public MessageTest {
 protected:
  void SetUp() override {
    // The base registers the window class, so it must run before the window is created.
    MessageTest::SetUp();
    window_ = window(log_.receiver);
  }
  void TearDown() override {
    DestroyWindow(window_);
    MessageTest::TearDown();
  }

  TimerLog log_;
  HWND window_ = nullptr;
};

TEST_F(WindowTimerTest, UnpumpedTimerHasOneMessageDueHoweverManyPeriodsPassed) {
  ASSERT_EQ(SetTimer(window_, 7, 100, nullptr), 7u);
  PostMessage(window_, WM_USER, 0, 0);
  clock_.advance(99);
  // At 99 the first period of 100 is not over, so only the posted message is there.
  EXPECT_EQ(pump(), 1);
  // Now at 550: five periods have passed, at 100, 200, 300, 400 and 500, yet a single message is
  // due.
  clock_.advance(451);
  MSG message;
  ASSERT_TRUE(PeekMessage(&message, window_, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(message.wParam, 7u);
  EXPECT_EQ(message.lParam, 0);
  EXPECT_FALSE(PeekMessage(&message, window_, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(WindowTimerTest, PostedMessagesComeBeforeTheTimer) {
  SetTimer(window_, 1, 50, nullptr);
  clock_.advance(50);
  // Posted after the timer came due, but still delivered first.
  PostMessage(window_, WM_USER, 0, 0);
  EXPECT_EQ(pump(), 2);
  EXPECT_EQ(log_.receiver.messages, (std::vector<UINT>{WM_USER, WM_TIMER}));
}

TEST_F(WindowTimerTest, KilledOrRestartedTimerTakesBackWhatIsDue) {
  SetTimer(window_, 1, 100, nullptr);
  clock_.advance(100);
  ASSERT_TRUE(KillTimer(window_, 1));
  clock_.advance(500);
  // The tick due at 100 was never pumped; killing the timer withdrew it, and no later period adds
  // another.
  EXPECT_EQ(pump(), 0);
  EXPECT_FALSE(KillTimer(window_, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  SetTimer(window_, 2, 100, nullptr);
  clock_.advance(100);
  // The first timer 2 is due at this moment; setting it again drops that message and counts 300
  // from here, so 299 gives nothing and one more gives a single tick.
  SetTimer(window_, 2, 300, nullptr);  // restarts from now
  clock_.advance(299);
  EXPECT_EQ(pump(), 0);
  clock_.advance(1);
  EXPECT_EQ(pump(), 1);
}

TEST_F(WindowTimerTest, DestroyedWindowTakesItsTimersAlong) {
  SetTimer(window_, 3, 100, nullptr);
  DestroyWindow(window_);
  clock_.advance(300);
  EXPECT_EQ(pump(), 0);
  // The timer went with its window, so there is none left to kill.
  EXPECT_FALSE(KillTimer(window_, 3));
}

// Kept outside the test because a timer procedure is a plain function pointer and its lambda can't
// capture a local.
std::vector<std::pair<UINT_PTR, DWORD>> procedureCalls;

TEST_F(MessageTest, ThreadTimerCallsItsProcedureWithItsOwnId) {
  procedureCalls.clear();
  auto procedure = [](HWND window, UINT message, UINT_PTR id, DWORD tickCount) {
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(message, WM_TIMER);
    procedureCalls.emplace_back(id, tickCount);
  };
  const UINT_PTR id = SetTimer(nullptr, 0, 1, procedure);  // at least 10 ms
  ASSERT_NE(id, 0u);
  const UINT_PTR other = SetTimer(nullptr, 0, 10, procedure);
  EXPECT_NE(other, id);
  // Restarting puts this timer behind the other one, though both fall due at 10; the expected
  // order below shows it.
  EXPECT_EQ(SetTimer(nullptr, id, 10, procedure), id);  // restarts it
  clock_.advance(10);
  pump();
  EXPECT_EQ(procedureCalls, (std::vector<std::pair<UINT_PTR, DWORD>>{{other, 10}, {id, 10}}));
  EXPECT_TRUE(KillTimer(nullptr, id));
  EXPECT_TRUE(KillTimer(nullptr, other));

  // A WM_TIMER naming a procedure that is not one of this thread's timers calls nothing.
  procedureCalls.clear();
  // The id and procedure were valid until the timers were killed just above, so only the lookup
  // among live timers keeps the call from happening.
  MSG forged{nullptr, WM_TIMER, id, reinterpret_cast<LPARAM>(+procedure), 0};
  DispatchMessage(&forged);
  EXPECT_TRUE(procedureCalls.empty());
}

TEST_F(MessageTest, TimerOnAnotherThreadsWindowIsRefused) {
  Receiver receiver;
  HWND w = window(receiver);
  struct Attempt {
    HWND window;
    // Starts at 1 so that the expected 0 must come from SetTimer.
    UINT_PTR result = 1;
    DWORD error = 0;
  } attempt{w};
  HANDLE worker = thread(
      [](void* p) -> DWORD {
        auto* a = static_cast<Attempt*>(p);
        a->result = SetTimer(a->window, 1, 100, nullptr);
        // Read on the worker, because the last error belongs to the thread that made the call.
        a->error = GetLastError();
        return 0;
      },
      &attempt);
  WaitForSingleObject(worker, INFINITE);
  EXPECT_EQ(attempt.result, 0u);
  EXPECT_EQ(attempt.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  DestroyWindow(w);
}

}  // namespace
