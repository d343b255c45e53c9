#pragma once
#include <condition_variable>
#include <map>
#include <vector>

#include "kernel/Clock.h"

namespace kernel {

// A clock that moves only when told to. While it lives it is the process's clock;
// create it before the threads that wait on it and end it after they are done.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(std::uint64_t start = 0);
  ~VirtualClock() override;
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  std::uint64_t now() const override;
  void stall(unsigned microseconds) const override;

  // Moves the time forward by `milliseconds`. Timed waits end in the order of
  // their deadlines; after each step the woken threads run until every kernel
  // thread but the caller has ended or blocks: in a kernel wait, or outside the
  // kernel (a socket, a poll, a sleep, Qt's event loop). A thread waiting for a
  // lock is waited for. One thread moves the clock at a time: an advance called
  // meanwhile on another thread waits, blocked, until the time reaches its end or
  // the moving one returns and it moves the clock on itself. The last thread to
  // block while the clock moves makes the next step itself, running the timers
  // that become due, so that a step need not pass through other threads.
  void advance(std::uint64_t milliseconds);
  // Lets every runnable kernel thread run until it blocks, without moving time.
  void settle();

 private:
  struct Advance {
    std::uint64_t target;
    detail::ThreadState* thread;
    bool reached = false;
  };

  void sleep(std::unique_lock<std::mutex>& lock, detail::ThreadState& thread,
             std::optional<std::uint64_t> deadline) override;
  bool stepInstead(std::unique_lock<std::mutex>& lock, detail::ThreadState& thread,
                   std::optional<std::uint64_t> deadline) override;
  bool rewake(detail::ThreadState& thread, std::uint64_t deadline) override;
  // Lock held. Moves the time to the next deadline or waiting advance's end, at most to `limit`
  // (and to `ownDeadline`, that of the calling thread's wait), and ends what is due then, running
  // the dispatch thread's timers on this thread when `runsTimers` (a thread about to block, never
  // the moving one: its caller may be what a timer waits for); false when nothing is due by `limit`.
  bool step(std::unique_lock<std::mutex>& lock, detail::ThreadState& self, std::uint64_t limit,
            std::optional<std::uint64_t> ownDeadline, bool runsTimers);
  // Lock held. Lets the waiting advances whose end the time has reached return; false when none.
  bool releaseReached();
  void forget(detail::ThreadState& thread);

  std::atomic<std::uint64_t> now_;
  std::multimap<std::uint64_t, detail::ThreadState*> timed_;
  Advance* moving_ = nullptr;
  bool movingWaitsIdle_ = false;
  std::vector<Advance*> waiting_;
  std::condition_variable drained_;
  Clock* previous_;
};

}  // namespace kernel
