#pragma once
// The one clock: every wait, sleep, timer and tick count of the kernel reads it.
// It is the real monotonic clock unless a VirtualClock lives.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "base/WinTypes.h"

namespace kernel {

namespace detail {
class Dispatcher;
class Engine;
struct ThreadState;
}  // namespace detail

class Clock {
 public:
  virtual ~Clock() = default;

  // Milliseconds since the clock began counting.
  virtual std::uint64_t now() const = 0;
  // Busy-waits the way a driver does between two port accesses.
  virtual void stall(unsigned microseconds) const = 0;

 protected:
  friend class detail::Dispatcher;
  friend class detail::Engine;
  // Blocks `thread` (the kernel lock held in `lock`) until it is woken or the
  // clock reaches `deadline` (none: until it is woken); the caller checks its
  // condition again afterwards.
  virtual void sleep(std::unique_lock<std::mutex>& lock, detail::ThreadState& thread,
                     std::optional<std::uint64_t> deadline) = 0;
  // Called before `thread` (the kernel lock held in `lock`) blocks until `deadline`: true when the
  // clock moved on and ran what became due on this thread instead, so that it need not block;
  // the caller checks its condition again afterwards.
  virtual bool stepInstead(std::unique_lock<std::mutex>&, detail::ThreadState&, std::optional<std::uint64_t>) {
    return false;
  }
  // Moves the deadline of `thread`'s timed sleep (lock held) instead of waking it to sleep again;
  // false when the clock cannot.
  virtual bool rewake(detail::ThreadState&, std::uint64_t) { return false; }
  // Called before `thread` (the kernel lock held in `lock`) blocks in a wait for kernel objects until
  // `deadline`: true when it ran the dispatch thread's next timer itself, in that thread's place, so
  // that what it waits for comes without a hand-off between threads; the caller checks its
  // condition again afterwards.
  virtual bool standIn(std::unique_lock<std::mutex>&, detail::ThreadState&, std::optional<std::uint64_t>) {
    return false;
  }
};

Clock& clock();

}  // namespace kernel

DWORD GetTickCount();
ULONGLONG GetTickCount64();

// The kernel's tick count; a tick is KeQueryTimeIncrement() units of 100 ns (1 ms).
ULONGLONG KeQueryTickCount();
ULONG KeQueryTimeIncrement();
// Busy-waits (a virtual clock does not wait at all).
void KeStallExecutionProcessor(ULONG microseconds);
