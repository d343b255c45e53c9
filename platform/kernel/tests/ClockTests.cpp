#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "kernel/CTimer.h"
#include "kernel/Clock.h"
#include "kernel/Synch.h"
#include "kernel/Thread.h"
#include "kernel/VirtualClock.h"

namespace {

struct Sleeper {
  DWORD milliseconds;
  std::vector<DWORD>* wakeTimes;
};

DWORD sleepAndRecord(void* parameter) {
  auto* sleeper = static_cast<Sleeper*>(parameter);
  Sleep(sleeper->milliseconds);
  sleeper->wakeTimes->push_back(GetTickCount());
  return 0;
}

TEST(VirtualClockTest, TwelveSecondWaitEndsWhenTheClockIsAdvanced) {
  kernel::VirtualClock clock(1000);
  struct Waiter {
    HANDLE event;
    DWORD result;
  } waiter{CreateEvent(nullptr, TRUE, FALSE, nullptr), 0};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* w = static_cast<Waiter*>(p);
        w->result = WaitForSingleObject(w->event, 12000);
        return GetTickCount();
      },
      &waiter, 0, nullptr);
  clock.advance(11999);
  DWORD exitCode = 0;
  GetExitCodeThread(thread, &exitCode);
  EXPECT_EQ(exitCode, STILL_ACTIVE);
  clock.advance(1);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  GetExitCodeThread(thread, &exitCode);
  EXPECT_EQ(waiter.result, WAIT_TIMEOUT);
  EXPECT_EQ(exitCode, 13000u);
  CloseHandle(thread);
  CloseHandle(waiter.event);
}

TEST(VirtualClockTest, SleepersWakeInTheOrderOfTheirDeadlines) {
  kernel::VirtualClock clock;
  std::vector<DWORD> wakeTimes;
  Sleeper late{300, &wakeTimes}, early{100, &wakeTimes}, middle{200, &wakeTimes};
  HANDLE threads[] = {CreateThread(nullptr, 0, sleepAndRecord, &late, 0, nullptr),
                      CreateThread(nullptr, 0, sleepAndRecord, &early, 0, nullptr),
                      CreateThread(nullptr, 0, sleepAndRecord, &middle, 0, nullptr)};
  clock.advance(1000);
  EXPECT_EQ(WaitForMultipleObjects(3, threads, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(wakeTimes, (std::vector<DWORD>{100, 200, 300}));
  for (HANDLE thread : threads) CloseHandle(thread);
}

TEST(VirtualClockTest, TickCountsFollowTheClockAndWrapAt32Bits) {
  kernel::VirtualClock clock(0xFFFFFF00u);
  EXPECT_EQ(GetTickCount(), 0xFFFFFF00u);
  clock.advance(0x200);
  EXPECT_EQ(GetTickCount(), 0x100u);
  EXPECT_EQ(GetTickCount64(), 0x100000100ull);
}

TEST(VirtualClockTest, AdvancesPastAThreadBlockedInASocket) {
  kernel::VirtualClock clock;
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  HANDLE reader = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        char byte = 0;
        return static_cast<DWORD>(recv(*static_cast<int*>(p), &byte, 1, 0));
      },
      &sockets[0], 0, nullptr);
  std::vector<DWORD> wakeTimes;
  Sleeper sleeper{500, &wakeTimes};
  HANDLE sleeping = CreateThread(nullptr, 0, sleepAndRecord, &sleeper, 0, nullptr);
  clock.advance(1000);
  EXPECT_EQ(wakeTimes, std::vector<DWORD>{500});
  EXPECT_EQ(WaitForSingleObject(reader, 0), WAIT_TIMEOUT);
  ASSERT_EQ(send(sockets[1], "x", 1, 0), 1);
  EXPECT_EQ(WaitForSingleObject(reader, INFINITE), WAIT_OBJECT_0);
  for (HANDLE handle : {reader, sleeping}) CloseHandle(handle);
  for (int socket : sockets) close(socket);
}

TEST(VirtualClockTest, AdvancesFromTwoThreadsAtOnceEachEndAtTheirTime) {
  kernel::VirtualClock clock;
  std::vector<DWORD> wakeTimes;
  Sleeper early{30, &wakeTimes}, late{250, &wakeTimes};
  HANDLE sleepers[] = {CreateThread(nullptr, 0, sleepAndRecord, &early, 0, nullptr),
                       CreateThread(nullptr, 0, sleepAndRecord, &late, 0, nullptr)};
  struct Mover {
    kernel::VirtualClock* clock;
    DWORD endedAt = 0;
  } mover{&clock};
  HANDLE moving = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* m = static_cast<Mover*>(p);
        // Ends once the other advance has begun: from then on both advance at once.
        Sleep(10);
        m->clock->advance(100);
        m->endedAt = GetTickCount();
        return 0;
      },
      &mover, 0, nullptr);
  clock.advance(300);
  EXPECT_EQ(WaitForSingleObject(moving, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(mover.endedAt, 110u);
  EXPECT_EQ(GetTickCount(), 300u);
  EXPECT_EQ(WaitForMultipleObjects(2, sleepers, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(wakeTimes, (std::vector<DWORD>{30, 250}));
  for (HANDLE handle : {sleepers[0], sleepers[1], moving}) CloseHandle(handle);
}

// A timer that ends the only other thread's wait runs on that thread: the step needs no other one.
// The waiter first sleeps a virtual millisecond, so that it blocks on the event while the clock moves,
// whether it started before the advance or during it.
TEST(VirtualClockTest, TheLastThreadToBlockRunsTheTimerThatEndsItsWait) {
  kernel::VirtualClock clock;
  struct Waiter {
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    CTimer timer;
    DWORD timerThread = 0;
    DWORD woken = 0;
  } waiter;
  waiter.timer.SetCallback(
      [](void* p) {
        auto* w = static_cast<Waiter*>(p);
        w->timerThread = GetCurrentThreadId();
        SetEvent(w->event);
      },
      &waiter);
  waiter.timer.Start(40);
  clock.settle();  // the dispatch thread sleeps until the timer is due
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* w = static_cast<Waiter*>(p);
        Sleep(1);
        WaitForSingleObject(w->event, INFINITE);
        w->woken = GetTickCount();
        return GetCurrentThreadId();
      },
      &waiter, 0, nullptr);
  clock.advance(100);
  ASSERT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  DWORD threadId = 0;
  GetExitCodeThread(thread, &threadId);
  EXPECT_EQ(waiter.timerThread, threadId);
  EXPECT_EQ(waiter.woken, 40u);
  CloseHandle(thread);
  CloseHandle(waiter.event);
}

TEST(RealClockTest, TimedWaitLastsAboutAsLongAsAsked) {
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  auto start = GetTickCount64();
  EXPECT_EQ(WaitForSingleObject(event, 20), WAIT_TIMEOUT);
  EXPECT_GE(GetTickCount64() - start, 20u);
  CloseHandle(event);
}

// A timer whose routine ends a wait, and the thread that ran it.
struct TimedEvent {
  HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  CTimer timer;
  std::atomic<DWORD> timerThread{0};
  TimedEvent() {
    timer.SetCallback(
        [](void* p) {
          auto* self = static_cast<TimedEvent*>(p);
          self->timerThread = GetCurrentThreadId();
          SetEvent(self->event);
        },
        this);
  }
  ~TimedEvent() { CloseHandle(event); }
};

// A timer started on a clock that has ended, due late in that clock's time, leaves the dispatch thread
// asleep on the real clock until then; a clock made later, starting later still, runs its own timers.
TEST(VirtualClockTest, AClockMadeAfterAnotherRunsItsTimersWhateverTheOtherLeftPending) {
  TimedEvent left;
  {
    kernel::VirtualClock earlier(10'000'000'000ULL);
    left.timer.Start(60'000);
    earlier.settle();
  }
  kernel::VirtualClock later(20'000'000'000ULL);
  TimedEvent own;
  own.timer.Start(40);
  later.advance(100);
  EXPECT_EQ(WaitForSingleObject(own.event, 0), WAIT_OBJECT_0) << "the later clock's timer ran";
  left.timer.Cancel();
}

// The thread that set a timer going and waits for what its routine does runs the routine itself,
// with no hand-off to the dispatch thread and back; a timer another thread started is not its own.
// The timer is due late enough that the thread is waiting by then, even on a loaded machine; a thread
// held off past it leaves the timer to the dispatch thread, on time.
TEST(RealClockTest, AThreadWaitingForWhatItsTimerDoesRunsTheTimer) {
  TimedEvent own;
  own.timer.Start(100);
  ASSERT_EQ(WaitForSingleObject(own.event, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(own.timerThread, GetCurrentThreadId());

  TimedEvent others;
  HANDLE starter = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        static_cast<TimedEvent*>(p)->timer.Start(5);
        return 0;
      },
      &others, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(starter, 5000), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(others.event, 5000), WAIT_OBJECT_0);
  EXPECT_NE(others.timerThread, GetCurrentThreadId());
  CloseHandle(starter);
}

// A wait that ends before the thread's timer is due gives the timer back: it still runs at its time.
TEST(RealClockTest, AWaitEndedBeforeItsTimerLeavesTheTimerToRunOnTime) {
  TimedEvent timed;
  HANDLE early = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  timed.timer.Start(200);
  HANDLE setter = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        Sleep(5);
        SetEvent(static_cast<HANDLE>(p));
        return 0;
      },
      early, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(early, 5000), WAIT_OBJECT_0);
  ASSERT_EQ(timed.timerThread, 0u);  // the wait ended first
  // Outside the kernel: only the dispatch thread can run the timer now.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(WaitForSingleObject(timed.event, 0), WAIT_OBJECT_0);
  EXPECT_NE(timed.timerThread, 0u);
  EXPECT_NE(timed.timerThread, GetCurrentThreadId());
  ASSERT_EQ(WaitForSingleObject(setter, 5000), WAIT_OBJECT_0);
  CloseHandle(setter);
  CloseHandle(early);
}

}  // namespace
