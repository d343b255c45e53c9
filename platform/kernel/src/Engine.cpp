/*
 * Keeps a state for each thread that uses the kernel and counts the runnable ones under the kernel
 * lock. A thread gets its state on first use through current, or from prepareThread followed by
 * attach; detach takes it out again. setRunning keeps runnable_ in step with the running flags as
 * threads block and wake, and waitIdle reads that count to tell when the others have settled.
 */
#include "Engine.h"

#include <atomic>
#include <chrono>

#include "MessageQueue.h"
#include "OsThread.h"
#include "kernel/Clock.h"

namespace kernel::detail {

namespace {

std::atomic<DWORD> nextThreadId{1};

// Holds the calling thread's state; a thread that ends without detaching
// (one not made by CreateThread) detaches here.
struct ThreadSlot {
  std::shared_ptr<ThreadState> state;
  ~ThreadSlot() {
    // detach empties the slot through forget, so a thread that already detached is not taken out
    // twice.
    if (state) Engine::instance().detach([] {});
  }
};

thread_local ThreadSlot slot;

}  // namespace

Engine& Engine::instance() {
  static Engine* engine = new Engine;  // lives as long as any thread may use it
  return *engine;
}

ThreadState& Engine::current() {
  if (!slot.state) {
    auto state = std::make_shared<ThreadState>();
    state->id = nextThreadId++;
    state->osThread = currentOsThread();
    std::lock_guard lock(mutex_);
    ++runnable_;
    live_.emplace(state->id, state.get());
    slot.state = std::move(state);
  }
  return *slot.state;
}

std::shared_ptr<ThreadState> Engine::prepareThread(bool runnable) {
  auto state = std::make_shared<ThreadState>();
  state->id = nextThreadId++;
  std::lock_guard lock(mutex_);
  // live_ holds plain pointers, so a state must leave it, through detach or discard, before it is
  // destroyed.
  live_.emplace(state->id, state.get());
  state->running = runnable;
  // Counted before the thread starts, so that waitIdle does not see the others as settled in
  // between.
  if (runnable) ++runnable_;
  return state;
}

void Engine::attach(std::shared_ptr<ThreadState> state) {
  state->osThread = currentOsThread();
  slot.state = std::move(state);
}

void Engine::discard(ThreadState& thread) {
  std::lock_guard lock(mutex_);
  setRunning(thread, false);
  live_.erase(thread.id);
}

void Engine::forget() { slot.state.reset(); }

void Engine::shutdownQueue(ThreadState& thread) {
  std::shared_ptr<MessageQueue> queue;
  {
    std::lock_guard lock(mutex_);
    queue = thread.queue;
  }
  if (queue) queue->shutdown();
}

void Engine::block(std::unique_lock<std::mutex>& lock, ThreadState& self, std::optional<std::uint64_t> deadline) {
  if (clock().stepInstead(lock, self, deadline)) return;
  setRunning(self, false);
  clock().sleep(lock, self, deadline);
  // After wake the flag is already set and this changes nothing; after a passed deadline it counts
  // the thread again.
  setRunning(self, true);
}

void Engine::blockForObjects(std::unique_lock<std::mutex>& lock, ThreadState& self,
                             std::optional<std::uint64_t> deadline) {
  if (!clock().standIn(lock, self, deadline)) block(lock, self, deadline);
}

void Engine::wake(ThreadState& thread) {
  setRunning(thread, true);
  thread.wakeup.notify_one();
}

void Engine::setRunning(ThreadState& thread, bool running) {
  if (thread.running == running) return;
  thread.running = running;
  runnable_ += running ? 1 : -1;
  // The limit is 1 because a waiter may itself be counted; waitIdle then applies its exact
  // condition.
  if (!running && idleWaiters_ > 0 && runnable_ <= 1) idle_.notify_all();
}

void Engine::waitIdle(std::unique_lock<std::mutex>& lock, ThreadState& self) {
  // Threads blocked outside the kernel wake nobody here: look at them now and then.
  constexpr auto lookAgain = std::chrono::milliseconds(1);
  ++idleWaiters_;
  // A waiter that counts as running waits for 1, a blocked one for 0. When a millisecond passes
  // without that, the threads still counted are checked for being blocked outside.
  while (!idle_.wait_for(lock, lookAgain, [&] { return runnable_ <= (self.running ? 1 : 0); }) &&
         !othersBlockedOutside(self)) {}
  --idleWaiters_;
}

bool Engine::othersBlockedOutside(const ThreadState& self) const {
  for (const auto& [id, thread] : live_) {
    // Woken in its event loop: it runs once the wake reaches the loop, though it sleeps now.
    if (thread != &self && thread->running && (thread->idleInLoop || !blockedOutsideTheKernel(thread->osThread)))
      return false;
  }
  return true;
}

void Engine::setIdleOutside(ThreadState& self, bool idle) {
  self.idleInLoop = idle;
  // With input already queued, a thread going idle stays counted as runnable, since it has work to
  // return to.
  if (!idle || !self.queue || !self.queue->hasInput(QS_ALLINPUT)) setRunning(self, !idle);
}

DWORD currentThreadId() { return Engine::instance().current().id; }

}  // namespace kernel::detail
