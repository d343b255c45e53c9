/*
 * Checks events, mutexes, threads, critical sections and waits on several objects. Timeouts are
 * run out by advancing the fixture's virtual clock, and a timeout of 0 serves as a poll of an
 * object's state. Waits that have to block run on threads of their own, which get their arguments
 * and leave their result in a struct on the test's stack. Such a thread must therefore end before
 * the test leaves the struct's scope.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "KeptHandles.h"
#include "kernel/Synch.h"
#include "kernel/Thread.h"
#include "kernel/VirtualClock.h"

namespace {

class SynchTest : public kerneltest::KeptHandles<::testing::Test> {
 protected:
  HANDLE event(bool manualReset, bool initial) { return keep(CreateEvent(nullptr, manualReset, initial, nullptr)); }

  kernel::VirtualClock clock_;
};

TEST_F(SynchTest, AutoResetEventReleasesOneWaitAndClears) {
  HANDLE e = event(false, true);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  // The wait before it consumed the signal, so nothing is left for this one.
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  SetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
}

TEST_F(SynchTest, ManualResetEventStaysSetUntilReset) {
  HANDLE e = event(true, false);
  SetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  ResetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
}

struct WaitJob {
  HANDLE handle;
  DWORD timeout;
  // Starts as a value that no wait returns, so a job that never finished is not taken for a
  // result. It is atomic because the thread writes it while the test may read it.
  std::atomic<DWORD> result{0xDEAD};
};

DWORD waitJob(void* parameter) {
  auto* job = static_cast<WaitJob*>(parameter);
  job->result = WaitForSingleObject(job->handle, job->timeout);
  return 0;
}

TEST_F(SynchTest, PulseReleasesTheWaitersOfTheMomentAndLeavesTheEventClear) {
  for (bool manualReset : {true, false}) {
    SCOPED_TRACE(manualReset ? "manual reset" : "auto reset");
    HANDLE e = event(manualReset, false);
    WaitJob first{e, 1000}, second{e, 1000};
    HANDLE threads[] = {keep(CreateThread(nullptr, 0, waitJob, &first, 0, nullptr)),
                        keep(CreateThread(nullptr, 0, waitJob, &second, 0, nullptr))};
    // A pulse reaches only the waits already under way and leaves nothing behind for later ones,
    // so both threads have to be waiting before it.
    clock_.settle();
    PulseEvent(e);
    // Runs out the timeout of the thread that an auto-reset pulse passed over; without this the
    // check below would find it still waiting.
    clock_.advance(1000);
    EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, 0), WAIT_OBJECT_0);
    int released = (first.result == WAIT_OBJECT_0) + (second.result == WAIT_OBJECT_0);
    EXPECT_EQ(released, manualReset ? 2 : 1);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  }
}

TEST_F(SynchTest, WaitAnyReturnsTheLowestSignalledIndex) {
  HANDLE handles[] = {event(true, false), event(true, true), event(true, true)};
  // Events 1 and 2 are both set, and the lower index is reported.
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
}

TEST_F(SynchTest, WaitAllWithOneEventNeverSetTimesOut) {
  HANDLE handles[] = {event(false, true), event(true, true), event(true, false)};
  struct AllJob {
    HANDLE* handles;
    // Zero equals WAIT_OBJECT_0, so a thread that never stored its result would fail the check for
    // a timeout.
    DWORD result = 0;
  } all{handles};
  HANDLE thread = keep(CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* a = static_cast<AllJob*>(p);
        a->result = WaitForMultipleObjects(3, a->handles, TRUE, 500);
        return 0;
      },
      &all, 0, nullptr));
  clock_.advance(500);
  ASSERT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  EXPECT_EQ(all.result, WAIT_TIMEOUT);
  // Nothing was taken: the auto-reset event is still set.
  EXPECT_EQ(WaitForSingleObject(handles[0], 0), WAIT_OBJECT_0);
}

TEST_F(SynchTest, WaitAllTakesEveryObjectAtOnce) {
  HANDLE handles[] = {event(false, true), event(false, false)};
  // The first event is set but must not be consumed by this failed wait, or the one after SetEvent
  // could not succeed.
  EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 0), WAIT_TIMEOUT);
  SetEvent(handles[1]);
  EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(handles[0], 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(handles[1], 0), WAIT_TIMEOUT);
}

// The waits use INFINITE, so one that was wrongly accepted could block instead of failing. The
// last case passes an array of two handles with a far larger count, so the count has to be refused
// before the handles are read.
TEST_F(SynchTest, BadWaitsFailAtOnce) {
  HANDLE e = event(true, true);
  HANDLE duplicate[] = {e, e};
  struct Case {
    DWORD count;
    const HANDLE* handles;
    DWORD error;
  } cases[] = {
      {0, nullptr, ERROR_INVALID_PARAMETER},
      {2, duplicate, ERROR_INVALID_PARAMETER},
      {MAXIMUM_WAIT_OBJECTS + 1, duplicate, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, TRUE, INFINITE), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // Not passed to keep, because the test closes it itself.
  HANDLE closed = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  CloseHandle(closed);
  EXPECT_EQ(WaitForSingleObject(closed, INFINITE), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(SynchTest, MutexIsRecursiveForItsOwnerAndRefusedToOthers) {
  HANDLE mutex = keep(CreateMutex(nullptr, TRUE, nullptr));
  // The mutex was created owned, so this wait raises the owner's count to 2. Two releases then
  // succeed and the third finds no owner.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  WaitJob other{mutex, 100};
  HANDLE thread = keep(CreateThread(nullptr, 0, waitJob, &other, 0, nullptr));
  clock_.advance(100);
  // Waits for the thread to end, as it writes to other on this stack.
  WaitForSingleObject(thread, INFINITE);
  EXPECT_EQ(other.result, WAIT_TIMEOUT);

  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
}

TEST_F(SynchTest, MutexOfAnEndedThreadIsAbandoned) {
  HANDLE mutex = keep(CreateMutex(nullptr, FALSE, nullptr));
  WaitJob owner{mutex, INFINITE};
  HANDLE thread = keep(CreateThread(nullptr, 0, waitJob, &owner, 0, nullptr));
  // The thread ends holding the mutex, since waitJob never releases what it gets.
  WaitForSingleObject(thread, INFINITE);
  ASSERT_EQ(owner.result, WAIT_OBJECT_0);
  // An abandoned wait still grants ownership, so the next wait is an ordinary recursive one and
  // reports no abandonment.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED_0);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
}

TEST_F(SynchTest, ThreadCreatedSuspendedRunsOnlyWhenResumed) {
  std::atomic<bool> ran{false};
  DWORD id = 0;
  HANDLE thread = keep(CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        static_cast<std::atomic<bool>*>(p)->store(true);
        return 42;
      },
      &ran, CREATE_SUSPENDED, &id));
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  clock_.advance(5000);
  EXPECT_FALSE(ran);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, STILL_ACTIVE);

  // ResumeThread returns the suspend count from before the call: 1 here, and 0 once the thread is
  // no longer suspended.
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(ran);
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(ResumeThread(thread), 0u);
}

// The section guards the plain integers. The field inside counts the threads between enter and
// leave, and most keeps its highest value, which stays 1 if the lock holds.
struct Counter {
  CRITICAL_SECTION section;
  int inside = 0;
  int most = 0;
  int total = 0;
};

DWORD countUnderLock(void* parameter) {
  auto* counter = static_cast<Counter*>(parameter);
  for (int i = 0; i < 100; ++i) {
    EnterCriticalSection(&counter->section);
    EnterCriticalSection(&counter->section);  // recursive
    counter->most = std::max(counter->most, ++counter->inside);
    // Sleeps while holding the section, to give the other threads time to enter if it let them.
    Sleep(1);
    ++counter->total;
    --counter->inside;
    LeaveCriticalSection(&counter->section);
    LeaveCriticalSection(&counter->section);
  }
  return 0;
}

TEST_F(SynchTest, CriticalSectionAdmitsOneThreadAtATime) {
  Counter counter;
  InitializeCriticalSection(&counter.section);
  // Each Sleep(1) ends only as the clock moves, so the loop below steps it until all three threads
  // are done: 3 times 100 rounds gives the total of 300.
  HANDLE threads[] = {keep(CreateThread(nullptr, 0, countUnderLock, &counter, 0, nullptr)),
                      keep(CreateThread(nullptr, 0, countUnderLock, &counter, 0, nullptr)),
                      keep(CreateThread(nullptr, 0, countUnderLock, &counter, 0, nullptr))};
  while (WaitForMultipleObjects(3, threads, TRUE, 0) == WAIT_TIMEOUT) clock_.advance(1);
  EXPECT_EQ(counter.total, 300);
  EXPECT_EQ(counter.most, 1);
  // True when the section could be entered, which also means that it has to be left again before
  // it is deleted.
  EXPECT_FALSE(TryEnterCriticalSection(&counter.section) == FALSE);
  LeaveCriticalSection(&counter.section);
  DeleteCriticalSection(&counter.section);
}

}  // namespace
