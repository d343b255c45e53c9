/*
 * Provides a clock whose time moves only while an advance() is under way. One caller at a time is
 * the mover: it waits until the other threads are idle, steps to the nearest deadline, wakes the
 * threads due there and repeats until its target. Callers that arrive meanwhile queue in waiting_
 * and are released when the time reaches their own targets. Sleeping threads stand in timed_ under
 * their deadlines, and that table, like the mover and the queue, is used under the engine's mutex.
 */
#include "kernel/VirtualClock.h"

#include <algorithm>
#include <limits>

#include "ClockAccess.h"
#include "Dispatcher.h"
#include "Engine.h"

namespace kernel {

using detail::Dispatcher;
using detail::Engine;

VirtualClock::VirtualClock(std::uint64_t start) : now_(start), previous_(detail::installClock(this)) {
  // Its next timer may be due at a time of an earlier clock that this one has passed or never reaches.
  Dispatcher::instance().clockInstalled();
}

VirtualClock::~VirtualClock() {
  auto& engine = Engine::instance();
  std::unique_lock lock(engine.mutex());
  // The earlier clock returns before the sleepers wake. The wait then lets go of the mutex until
  // each has removed itself from timed_, since they still use this clock's members on their way
  // out.
  detail::installClock(previous_);
  for (auto& entry : timed_) engine.wake(*entry.second);
  drained_.wait(lock, [this] { return timed_.empty(); });
}

std::uint64_t VirtualClock::now() const { return now_; }

void VirtualClock::stall(unsigned) const {}

void VirtualClock::advance(std::uint64_t milliseconds) {
  auto& engine = Engine::instance();
  auto& self = engine.current();
  std::unique_lock lock(engine.mutex());
  Advance advance{now_ + milliseconds, &self};
  // With the time at 100, a mover bound for 150 and a second caller bound for 120, the mover stops
  // at 120, releases the second caller, waits for idleness again and goes on to 150.
  if (moving_) {
    waiting_.push_back(&advance);
    while (moving_ && !advance.reached) engine.block(lock, self, std::nullopt);
    std::erase(waiting_, &advance);
    // Not reached means the mover finished short of this target, so this thread takes over.
    if (advance.reached) return;
  }
  moving_ = &advance;
  for (;;) {
    movingWaitsIdle_ = true;
    engine.waitIdle(lock, self);
    movingWaitsIdle_ = false;
    // Callers already reached run first; the time moves only when there were none to release.
    if (!releaseReached() && !step(lock, self, advance.target, std::nullopt, false)) break;
  }
  now_ = std::max<std::uint64_t>(now_, advance.target);
  releaseReached();
  moving_ = nullptr;
  for (auto* other : waiting_) engine.wake(*other->thread);  // the first to run moves the clock on
}

void VirtualClock::settle() { advance(0); }

bool VirtualClock::releaseReached() {
  bool released = false;
  for (auto* other : waiting_) {
    if (other->reached || other->target > now_) continue;
    other->reached = released = true;
    Engine::instance().wake(*other->thread);
  }
  return released;
}

bool VirtualClock::step(std::unique_lock<std::mutex>& lock, detail::ThreadState& self, std::uint64_t limit,
                        std::optional<std::uint64_t> ownDeadline, bool runsTimers) {
  // Starts from the deadline of a thread that has not yet entered timed_, then looks for anything
  // earlier among sleepers and queued callers. Without a candidate the maximum remains.
  auto next = ownDeadline.value_or(std::numeric_limits<std::uint64_t>::max());
  if (!timed_.empty()) next = std::min(next, timed_.begin()->first);
  for (auto* other : waiting_) {
    if (!other->reached) next = std::min(next, other->target);
  }
  if (next > limit) return false;
  // An overdue deadline must not turn the time back.
  now_ = std::max<std::uint64_t>(now_, next);
  releaseReached();
  auto& engine = Engine::instance();
  auto& dispatcher = Dispatcher::instance();
  detail::ThreadState* dispatchThread = nullptr;
  for (auto it = timed_.begin(); it != timed_.end() && it->first <= now_; ++it) {
    if (dispatcher.isThread(*it->second))
      dispatchThread = it->second;
    else
      engine.wake(*it->second);
  }
  if (!dispatchThread) return true;
  // The dispatch thread's timers run here, and it sleeps on until its next one.
  if (!runsTimers || !dispatcher.runForThread(lock, self)) {
    engine.wake(*dispatchThread);
    return true;
  }
  rewake(*dispatchThread, dispatcher.threadWakes());
  return true;
}

bool VirtualClock::rewake(detail::ThreadState& thread, std::uint64_t deadline) {
  // The deadline is the key that orders the table, so a change means removing the entry and adding
  // it anew. False tells that the thread is not sleeping here.
  auto it = std::find_if(timed_.begin(), timed_.end(), [&](auto& entry) { return entry.second == &thread; });
  if (it == timed_.end()) return false;
  timed_.erase(it);
  timed_.emplace(deadline, &thread);
  return true;
}

bool VirtualClock::stepInstead(std::unique_lock<std::mutex>& lock, detail::ThreadState& thread,
                               std::optional<std::uint64_t> deadline) {
  // Lets the last running thread, about to sleep, move the time itself while the mover stays
  // asleep. With the time at 100, a target of 150 and its own deadline of 110 as the nearest, now_
  // becomes 110.
  if (!moving_ || !movingWaitsIdle_ || moving_->thread == &thread ||
      !Engine::instance().onlyRunning(thread, *moving_->thread))
    return false;
  return step(lock, thread, moving_->target, deadline, true);
}

void VirtualClock::sleep(std::unique_lock<std::mutex>& lock, detail::ThreadState& thread,
                         std::optional<std::uint64_t> deadline) {
  if (deadline && *deadline <= now_) return;
  // A wait without a deadline is kept too, so that its deadline can be set later (rewake).
  timed_.emplace(deadline.value_or(std::numeric_limits<std::uint64_t>::max()), &thread);
  // Any wake ends this wait, due or not; the caller has to check its condition again.
  thread.wakeup.wait(lock);
  forget(thread);
  if (timed_.empty()) drained_.notify_all();
}

void VirtualClock::forget(detail::ThreadState& thread) {
  auto it = std::find_if(timed_.begin(), timed_.end(), [&](auto& entry) { return entry.second == &thread; });
  if (it != timed_.end()) timed_.erase(it);
}

}  // namespace kernel
