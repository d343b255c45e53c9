#pragma once
// What a driver runs at dispatch level: deferred procedure calls and timer
// expiries, one at a time. A routine due at once that a thread queues inside a
// Scope runs on that thread when its outermost Scope ends, without a hand-off to
// another thread (no other thread takes it meanwhile). A timer that a thread set
// going and then waits for kernel objects past its expiry may run on that thread
// (claimNext); the others run on the dispatch thread, whose timers follow the
// kernel clock.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "Engine.h"

namespace kernel::detail {

class Dispatcher {
 public:
  using Routine = std::function<void()>;

  // Marks where the calling thread may run what it queues (a driver's dispatch
  // routine, a dispatch-level routine); hold no lock when it ends.
  class Scope {
   public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

  static Dispatcher& instance();
  // A clock was installed: the thread asleep on the previous one takes its next wake from the new one.
  void clockInstalled();

  // Runs `routine` once the clock reaches `due` (0: as soon as possible, before
  // any timer, in the order queued); returns an id for cancel. An `owner` lets
  // cancelAll take back all its routines at once.
  std::uint64_t schedule(std::uint64_t due, Routine routine, const void* owner = nullptr);
  // Takes a scheduled routine back; false when it was not waiting any more. With
  // `waitIfRunning` it returns only after the routine has finished running (except
  // on the thread running it).
  bool cancel(std::uint64_t id, bool waitIfRunning);
  // Takes back every routine of `owner` still waiting, and returns after the one
  // running has finished (at once on the thread running it).
  void cancelAll(const void* owner);

  // For a clock that moves by steps, lock held: whether `thread` is the dispatch thread; running
  // on `self` what became due for the dispatch thread while it sleeps, so that it need not wake
  // (false when a routine runs elsewhere); and when the sleeping thread must wake next.
  bool isThread(const ThreadState& thread) const { return &thread == thread_; }
  // For a thread about to wait for kernel objects until `deadline`, lock held: keeps for it the first
  // timer it scheduled itself when that is due by then, and returns when it is due; and once that
  // thread wakes, runs on it what is due for it and gives back what is not. What the thread set going
  // and waits for thus ends on it, without a hand-off to the dispatch thread and back.
  std::optional<std::uint64_t> claimNext(ThreadState& self, std::optional<std::uint64_t> deadline);
  void runClaimed(std::unique_lock<std::mutex>& lock, ThreadState& self);
  bool runForThread(std::unique_lock<std::mutex>& lock, ThreadState& self);
  std::uint64_t threadWakes() const { return threadWakes_; }

 private:
  Dispatcher() = default;
  void start();
  void run();
  // Lock held: marks the sleeping dispatch thread as woken and returns it, to be told; null when the
  // clock moved its deadline instead.
  ThreadState* threadToWake();
  void wakeThread();

  struct Timer {
    std::uint64_t id;
    Routine routine;
    const void* owner;
    const ThreadState* keptFor;  // the only thread that may run it; null: any
    std::thread::id scheduledBy;
  };
  using Timers = std::multimap<std::uint64_t, Timer>;

  // Lock held.
  Timers::iterator firstFor(const ThreadState* thread);
  bool canRunOne(const ThreadState& self);
  bool keepsWorkFor(const ThreadState& self) const;
  // Whether the dispatch thread sleeps past the first timer it may run.
  bool threadSleepsTooLong();
  void runOne(std::unique_lock<std::mutex>& lock, ThreadState& self);
  // What is due for `self` at the end of its Scope; returns the dispatch thread to tell once the lock is free.
  ThreadState* runDue(std::unique_lock<std::mutex>& lock, ThreadState& self);
  void waitWhileRunning(std::unique_lock<std::mutex>& lock, ThreadState& self, const std::function<bool()>& running);

  bool started_ = false;
  ThreadState* thread_ = nullptr;
  // When the dispatch thread wakes by itself: 0 while it is awake, the maximum while
  // it waits for another thread's routine to end or for a timer to be scheduled.
  std::uint64_t threadWakes_ = 0;
  Timers timers_;
  std::uint64_t nextId_ = 1;
  ThreadState* runner_ = nullptr;
  std::uint64_t running_ = 0;
  const void* runningOwner_ = nullptr;
  std::vector<ThreadState*> cancelWaiters_;
};

}  // namespace kernel::detail
