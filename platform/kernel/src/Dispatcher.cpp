/*
 * Queues routines by due time and runs them one at a time, with the engine lock released during
 * each. schedule inserts a timer and starts the dispatch thread on its first call; a timer leaves
 * through cancel, cancelAll or runOne. runOne is reached from the dispatch loop, from the end of
 * an outermost Scope and from threads that wait. runner_ marks the thread running a routine and
 * keeps the others from starting one, while threadWakes_ tells them whether the dispatch thread
 * would sleep past a timer.
 */
#include "Dispatcher.h"

#include <algorithm>
#include <limits>
#include <thread>
#include <utility>

#include "ClockAccess.h"
#include "kernel/Clock.h"
#include "kernel/Handle.h"
#include "kernel/Thread.h"

namespace kernel::detail {

namespace {

// Raised by runForThread, runClaimed and run as well as by Scope, so a Scope that ends inside a
// routine they run only counts down.
thread_local int scopeDepth = 0;

}  // namespace

Dispatcher::Scope::Scope() { ++scopeDepth; }

Dispatcher::Scope::~Scope() {
  if (scopeDepth > 1) {
    --scopeDepth;
    return;
  }
  auto& engine = Engine::instance();
  auto& self = engine.current();
  ThreadState* sleeper;
  {
    std::unique_lock lock(engine.mutex());
    sleeper = Dispatcher::instance().runDue(lock, self);
    // Lowered only after runDue: a Scope opened by a routine running here ends at depth 2 and
    // returns early instead of draining the queue recursively.
    --scopeDepth;
  }
  // Told once the lock is free, so that it does not wake only to wait for the lock.
  if (sleeper) sleeper->wakeup.notify_one();
}

Dispatcher& Dispatcher::instance() {
  static Dispatcher* dispatcher = new Dispatcher;  // its thread runs as long as the process
  return *dispatcher;
}

void Dispatcher::start() {
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void*) -> DWORD {
        Dispatcher::instance().run();
        return 0;
      },
      nullptr, 0, nullptr);
  CloseHandle(thread);
}

ThreadState* Dispatcher::threadToWake() {
  if (!thread_) return nullptr;
  // A clock that moves by steps can wake the sleeping thread when its first timer is due instead.
  auto first = firstFor(thread_);
  if (first != timers_.end() && first->first > clock().now() && clock().rewake(*thread_, first->first)) {
    // The clock took the new deadline, so the record must follow, or threadSleepsTooLong would
    // compare with the old one.
    threadWakes_ = first->first;
    return nullptr;
  }
  Engine::instance().markAwake(*thread_);
  return thread_;
}

void Dispatcher::wakeThread() {
  if (auto* thread = threadToWake()) thread->wakeup.notify_one();
}

void Dispatcher::clockInstalled() {
  std::lock_guard lock(Engine::instance().mutex());
  wakeThread();
}

std::uint64_t Dispatcher::schedule(std::uint64_t due, Routine routine, const void* owner) {
  // Fetched before locking, since current takes the same mutex when a thread first uses it.
  const ThreadState* scopeThread = scopeDepth > 0 ? &Engine::instance().current() : nullptr;
  std::uint64_t id;
  bool first;
  {
    std::lock_guard lock(Engine::instance().mutex());
    id = nextId_++;
    // With the clock at 100, a routine due at 0 or 100 is kept for a thread inside a Scope; one
    // due at 150 is kept for nobody.
    const ThreadState* keptFor = due <= clock().now() ? scopeThread : nullptr;
    timers_.emplace(due, Timer{id, std::move(routine), owner, keptFor, std::this_thread::get_id()});
    first = !std::exchange(started_, true);
    if (scopeDepth == 0 && threadSleepsTooLong())
      wakeThread();  // inside a scope this waits for its end, which may cancel the timer again
  }
  if (first) start();
  return id;
}

bool Dispatcher::cancel(std::uint64_t id, bool waitIfRunning) {
  // running_ is 0 when nothing runs, so id 0 would match an idle dispatcher in the wait below.
  if (id == 0) return false;
  auto& engine = Engine::instance();
  auto& self = engine.current();
  std::unique_lock lock(engine.mutex());
  auto it = std::find_if(timers_.begin(), timers_.end(), [id](auto& entry) { return entry.second.id == id; });
  if (it != timers_.end()) {
    timers_.erase(it);
    return true;
  }
  if (waitIfRunning) waitWhileRunning(lock, self, [&] { return running_ == id; });
  return false;
}

void Dispatcher::cancelAll(const void* owner) {
  auto& engine = Engine::instance();
  auto& self = engine.current();
  std::unique_lock lock(engine.mutex());
  std::erase_if(timers_, [owner](auto& entry) { return entry.second.owner == owner; });
  waitWhileRunning(lock, self, [&] { return running_ && runningOwner_ == owner; });
}

void Dispatcher::waitWhileRunning(std::unique_lock<std::mutex>& lock, ThreadState& self,
                                  const std::function<bool()>& running) {
  // The runner itself returns at once, as it would otherwise wait for its own end. The others test
  // again after each wake, because another routine may have begun by then.
  while (running() && &self != runner_) {
    cancelWaiters_.push_back(&self);
    Engine::instance().block(lock, self, std::nullopt);
    std::erase(cancelWaiters_, &self);
  }
}

// The map is ordered by due time, so the first match is the earliest. Timers kept for other
// threads are skipped even if due sooner; a null thread matches only those kept for nobody.
Dispatcher::Timers::iterator Dispatcher::firstFor(const ThreadState* thread) {
  return std::find_if(timers_.begin(), timers_.end(),
                      [thread](auto& entry) { return !entry.second.keptFor || entry.second.keptFor == thread; });
}

bool Dispatcher::canRunOne(const ThreadState& self) {
  auto first = firstFor(&self);
  return !runner_ && first != timers_.end() && first->first <= clock().now();
}

bool Dispatcher::keepsWorkFor(const ThreadState& self) const {
  return std::any_of(timers_.begin(), timers_.end(), [&self](auto& entry) { return entry.second.keptFor == &self; });
}

// Needs canRunOne to have held under the same lock, as the iterator is used unchecked.
void Dispatcher::runOne(std::unique_lock<std::mutex>& lock, ThreadState& self) {
  auto first = firstFor(&self);
  auto timer = std::move(first->second);
  timers_.erase(first);
  runner_ = &self;
  running_ = timer.id;
  runningOwner_ = timer.owner;
  lock.unlock();
  // The temporary dies with this statement, so whatever the routine captured is destroyed while
  // the lock is free and before cancel's waiters are let go.
  std::exchange(timer.routine, nullptr)();
  lock.lock();
  runner_ = nullptr;
  running_ = 0;
  runningOwner_ = nullptr;
  for (auto* waiter : cancelWaiters_) Engine::instance().wake(*waiter);
}

// Asleep until 500, the thread sleeps too long for a timer due at 300 but not for one at 700.
// Awake, it has 0 here, and no due time is below that.
bool Dispatcher::threadSleepsTooLong() {
  auto first = firstFor(thread_);
  return first != timers_.end() && first->first < threadWakes_;
}

// What was kept for this thread waits for a routine running on another one.
ThreadState* Dispatcher::runDue(std::unique_lock<std::mutex>& lock, ThreadState& self) {
  for (;;) {
    if (canRunOne(self))
      runOne(lock, self);
    else if (runner_ && keepsWorkFor(self))
      waitWhileRunning(lock, self, [this] { return runner_ != nullptr; });
    else
      break;
  }
  return threadSleepsTooLong() ? threadToWake() : nullptr;
}

bool Dispatcher::runForThread(std::unique_lock<std::mutex>& lock, ThreadState& self) {
  if (runner_) return false;
  ++scopeDepth;
  while (canRunOne(self)) runOne(lock, self);
  --scopeDepth;
  auto first = firstFor(thread_);
  threadWakes_ = first != timers_.end() ? first->first : std::numeric_limits<std::uint64_t>::max();
  return true;
}

std::optional<std::uint64_t> Dispatcher::claimNext(ThreadState& self, std::optional<std::uint64_t> deadline) {
  if (&self == thread_ || scopeDepth > 0 || runner_) return std::nullopt;
  auto first = std::find_if(timers_.begin(), timers_.end(), [](auto& entry) {
    return !entry.second.keptFor && entry.second.scheduledBy == std::this_thread::get_id();
  });
  // With a deadline of 200, a timer due at 150 is claimed and one due at 250 is left; without a
  // deadline, the first one found is claimed.
  if (first == timers_.end() || (deadline && first->first > *deadline)) return std::nullopt;
  first->second.keptFor = &self;
  // The dispatch thread would wake for it only to find it taken, just as this thread wakes to run it.
  if (thread_ && threadWakes_ == first->first) Engine::instance().wake(*thread_);
  keepWakesOnTime();
  return first->first;
}

void Dispatcher::runClaimed(std::unique_lock<std::mutex>& lock, ThreadState& self) {
  if (!runner_) {
    ++scopeDepth;
    while (canRunOne(self)) runOne(lock, self);
    --scopeDepth;
  }
  // Claims are given back even if not yet due, or firstFor would go on hiding them from the
  // dispatch thread, which may now be sleeping past them.
  for (auto& entry : timers_)
    if (entry.second.keptFor == &self) entry.second.keptFor = nullptr;
  if (threadSleepsTooLong()) wakeThread();
}

void Dispatcher::run() {
  keepWakesOnTime();
  auto& engine = Engine::instance();
  auto& self = engine.current();
  ++scopeDepth;
  std::unique_lock lock(engine.mutex());
  thread_ = &self;
  for (;;) {
    if (canRunOne(self)) {
      runOne(lock, self);
      continue;
    }
    std::optional<std::uint64_t> due;
    // While another thread runs a routine no deadline is set, as a due timer would end the sleep
    // at once with nothing allowed to run. The check that ends runDue or runClaimed then wakes
    // this thread.
    if (auto first = firstFor(&self); !runner_ && first != timers_.end()) due = first->first;
    threadWakes_ = due.value_or(std::numeric_limits<std::uint64_t>::max());
    engine.block(lock, self, due);
    threadWakes_ = 0;
  }
}

}  // namespace kernel::detail
