#include "kernel/VirtualClock.h"

#include "ClockAccess.h"
#include "Engine.h"

namespace kernel {

VirtualClock::VirtualClock(std::uint64_t start) : now_(start), previous_(detail::installClock(this)) {}

VirtualClock::~VirtualClock() {
  auto& engine = detail::Engine::instance();
  std::unique_lock lock(engine.mutex());
  detail::installClock(previous_);
  for (auto& entry : timed_) engine.wake(*entry.second);
  drained_.wait(lock, [this] { return timed_.empty(); });
}

std::uint64_t VirtualClock::now() const { return now_; }

void VirtualClock::stall(unsigned) const {}

void VirtualClock::advance(std::uint64_t milliseconds) {
  auto& engine = detail::Engine::instance();
  auto& self = engine.current();
  std::unique_lock lock(engine.mutex());
  const std::uint64_t target = now_ + milliseconds;
  for (;;) {
    engine.waitIdle(lock, self);
    if (timed_.empty() || timed_.begin()->first > target) break;
    now_ = std::max<std::uint64_t>(now_, timed_.begin()->first);
    for (auto it = timed_.begin(); it != timed_.end() && it->first <= now_; ++it) engine.wake(*it->second);
  }
  now_ = target;
}

void VirtualClock::settle() { advance(0); }

void VirtualClock::sleep(std::unique_lock<std::mutex>& lock, detail::ThreadState& thread,
                         std::optional<std::uint64_t> deadline) {
  if (*deadline <= now_) return;
  auto entry = timed_.emplace(*deadline, &thread);
  thread.wakeup.wait(lock);
  timed_.erase(entry);
  if (timed_.empty()) drained_.notify_all();
}

}  // namespace kernel
