#pragma once
#include <condition_variable>
#include <map>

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
  // lock is waited for.
  void advance(std::uint64_t milliseconds);
  // Lets every runnable kernel thread run until it blocks, without moving time.
  void settle();

 private:
  void sleep(std::unique_lock<std::mutex>& lock, detail::ThreadState& thread,
             std::optional<std::uint64_t> deadline) override;

  std::atomic<std::uint64_t> now_;
  std::multimap<std::uint64_t, detail::ThreadState*> timed_;
  std::condition_variable drained_;
  Clock* previous_;
};

}  // namespace kernel
