#pragma once
// The kernel lock and the blocking and waking of threads under it. Every kernel
// object of the process is guarded by this one lock. The engine also counts the
// threads that can run, so that a virtual clock can let them settle.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include <sys/types.h>

#include "base/WinTypes.h"

namespace kernel::detail {

class MessageQueue;

// What the kernel knows of one thread.
struct ThreadState {
  DWORD id = 0;
  std::atomic<pid_t> osThread{0};  // 0 until the thread runs
  std::condition_variable wakeup;
  bool running = true;                  // counted among the runnable threads
  bool idleInLoop = false;              // blocked in its event loop, woken through its queue
  std::shared_ptr<MessageQueue> queue;  // made when the thread first needs one
};

class Engine {
 public:
  static Engine& instance();

  std::mutex& mutex() { return mutex_; }

  // The calling thread's state, made on first use. Call without the lock.
  ThreadState& current();
  // State for a thread that CreateThread is about to start; counted as runnable
  // unless it starts suspended.
  std::shared_ptr<ThreadState> prepareThread(bool runnable);
  // Called first on a thread made by CreateThread.
  void attach(std::shared_ptr<ThreadState> state);
  // Forgets a prepared thread that could not be started.
  void discard(ThreadState& thread);
  // Ends the calling thread's part in the kernel: its windows and queue go, then,
  // under the lock, `lastWords` runs and the thread stops counting as runnable.
  template <class F>
  void detach(F&& lastWords);

  // Blocks `self` (the lock held) until woken or the deadline passes on the clock.
  void block(std::unique_lock<std::mutex>& lock, ThreadState& self, std::optional<std::uint64_t> deadline);
  // As block, for a wait for kernel objects: the clock may run the timer the wait is for on `self`.
  void blockForObjects(std::unique_lock<std::mutex>& lock, ThreadState& self, std::optional<std::uint64_t> deadline);
  // Wakes a blocked thread; it counts as runnable from now on. Lock held.
  void wake(ThreadState& thread);
  // As wake, for a caller that tells the thread through its `wakeup` once it has released the lock.
  void markAwake(ThreadState& thread) { setRunning(thread, true); }
  // Waits until no thread but `self` is runnable, leaving out threads that block
  // outside the kernel (in a socket, a poll, another event loop). Lock held.
  void waitIdle(std::unique_lock<std::mutex>& lock, ThreadState& self);
  // The calling thread blocks outside the kernel until input for its message queue
  // wakes it (true), or runs again (false). Lock held.
  void setIdleOutside(ThreadState& self, bool idle);
  // Whether `self` and `other` are the only runnable threads. Lock held.
  bool onlyRunning(const ThreadState& self, const ThreadState& other) const {
    return runnable_ == 2 && self.running && other.running;
  }
  // Whether the thread of that id has not ended yet. Lock held.
  bool threadAlive(DWORD id) const { return live_.contains(id); }

 private:
  Engine() = default;
  void setRunning(ThreadState& thread, bool running);
  void shutdownQueue(ThreadState& thread);
  void forget();
  bool othersBlockedOutside(const ThreadState& self) const;

  std::mutex mutex_;
  std::unordered_map<DWORD, ThreadState*> live_;
  int runnable_ = 0;
  int idleWaiters_ = 0;
  std::condition_variable idle_;
};

template <class F>
void Engine::detach(F&& lastWords) {
  ThreadState& self = current();
  shutdownQueue(self);
  {
    std::lock_guard lock(mutex_);
    lastWords();
    setRunning(self, false);
    live_.erase(self.id);
  }
  forget();
}

// The calling thread's kernel thread id.
DWORD currentThreadId();

}  // namespace kernel::detail
