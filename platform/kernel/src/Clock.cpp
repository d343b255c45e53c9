/*
 * Holds the process's current clock and the system functions that read it. The clock is an atomic
 * pointer that starts at the real, monotonic one and can be swapped by installClock, so each call
 * to clock() sees the one now installed. The real clock also puts waiting threads to sleep, with
 * deadlines on the same millisecond scale as now().
 */
#include "kernel/Clock.h"

#include <atomic>
#include <chrono>

#include <sys/prctl.h>

#include "ClockAccess.h"
#include "Dispatcher.h"
#include "Engine.h"

namespace kernel {

namespace {

using std::chrono::steady_clock;

// The monotonic clock of the system, counting from boot.
class RealClock final : public Clock {
 public:
  std::uint64_t now() const override {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count());
  }

  // Spins instead of sleeping, since a sleep could overrun a wait of a few microseconds by far.
  void stall(unsigned microseconds) const override {
    auto until = steady_clock::now() + std::chrono::microseconds(microseconds);
    while (steady_clock::now() < until) {}
  }

 private:
  void sleep(std::unique_lock<std::mutex>& lock, detail::ThreadState& thread,
             std::optional<std::uint64_t> deadline) override {
    if (deadline)
      thread.wakeup.wait_until(lock, steady_clock::time_point(std::chrono::milliseconds(*deadline)));
    else
      thread.wakeup.wait(lock);
  }
  // Lets a waiting thread do the dispatcher's work: it claims the next item, blocks until that is
  // due and runs it. False means nothing was claimed, and the thread has not slept here.
  bool standIn(std::unique_lock<std::mutex>& lock, detail::ThreadState& thread,
               std::optional<std::uint64_t> deadline) override {
    auto& dispatcher = detail::Dispatcher::instance();
    const auto due = dispatcher.claimNext(thread, deadline);
    if (!due) return false;
    detail::Engine::instance().block(lock, thread, due);
    dispatcher.runClaimed(lock, thread);
    return true;
  }
};

// Constant-initialised and never destroyed: threads still running at exit may read the time.
union RealClockStorage {
  constexpr RealClockStorage() : clock() {}
  ~RealClockStorage() {}
  RealClock clock;
};

constinit RealClockStorage realClock;
constinit std::atomic<Clock*> currentClock{&realClock.clock};

}  // namespace

Clock& clock() { return *currentClock.load(); }

namespace detail {

Clock* installClock(Clock* clock) { return currentClock.exchange(clock); }

void keepWakesOnTime() {
  // The slack belongs to a thread, so the thread_local initialiser makes the call once on each
  // thread that comes here.
  thread_local const bool kept = prctl(PR_SET_TIMERSLACK, 1UL) == 0;
  (void)kept;
}

}  // namespace detail

}  // namespace kernel

// The cast keeps the low 32 bits, so the count returns to 0 after 2^32 ms, about 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(kernel::clock().now()); }

ULONGLONG GetTickCount64() { return kernel::clock().now(); }

ULONGLONG KeQueryTickCount() { return kernel::clock().now(); }

// In units of 100 ns: 10000 of them make the 1 ms that one tick of KeQueryTickCount stands for.
ULONG KeQueryTimeIncrement() { return 10000; }

void KeStallExecutionProcessor(ULONG microseconds) { kernel::clock().stall(microseconds); }
