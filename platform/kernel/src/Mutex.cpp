/*
 * Keeps a recursive mutex whose owner is known by process id, process start time and thread id.
 * All methods work through state_, which points at local_ for an unnamed mutex and into the
 * SharedObject for a named one, so the same code serves both. A wait asks signalledFor first and
 * may call take only when that was true, because take doesn't check again whether a live owner
 * exists. Release undoes one take at a time.
 */
#include "Mutex.h"

#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "kernel/Synch.h"

namespace kernel::detail {

namespace {

// When a process began, in clock ticks since boot; none when it has ended (or only
// its exit status is left).
std::optional<std::uint64_t> processStart(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return std::nullopt;
  // The command name may itself hold spaces and parentheses, so the fields are counted from the
  // last ')'.
  auto afterName = text.rfind(')');
  if (afterName == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(afterName + 1));
  std::string state;
  fields >> state;
  if (state == "Z" || state == "X") return std::nullopt;
  std::string skipped;
  // The state just read is field 3; the loop passes over fields 4 to 21, which leaves field 22,
  // the start time, as the next one.
  for (int field = 4; field < 22; ++field) fields >> skipped;
  std::uint64_t start = 0;
  fields >> start;
  return start;
}

std::uint64_t ownStart() {
  static const std::uint64_t start = processStart(::getpid()).value_or(0);
  return start;
}

}  // namespace

void Mutex::initialise(State& state, bool initialOwner, DWORD threadId) {
  if (initialOwner) {
    state.ownerProcess = ::getpid();
    state.ownerProcessStart = ownStart();
    state.ownerThread = threadId;
    state.count = 1;
  }
}

Mutex::Mutex(bool initialOwner) : state_(&local_) { initialise(local_, initialOwner, currentThreadId()); }

Mutex::Mutex(std::unique_ptr<SharedObject> shared)
    : SharedWaitable(std::move(shared)), state_(static_cast<State*>(shared_->state())) {}

bool Mutex::ownedByThisProcess() const {
  return state_->ownerProcess == ::getpid() && state_->ownerProcessStart == ownStart();
}

bool Mutex::ownedBy(DWORD threadId) const {
  return state_->count > 0 && ownedByThisProcess() && state_->ownerThread == threadId;
}

bool Mutex::ownerGone() const {
  if (state_->count == 0) return false;
  if (ownedByThisProcess()) return !Engine::instance().threadAlive(state_->ownerThread);
  // An ended process gives nullopt, which differs from any number; a process id that was reused
  // gives another start time. Both mean that the owner is gone.
  return processStart(state_->ownerProcess) != state_->ownerProcessStart;
}

bool Mutex::signalledFor(DWORD threadId, std::uint32_t) {
  return state_->count == 0 || ownedBy(threadId) || ownerGone();
}

DWORD Mutex::take(DWORD threadId, std::uint32_t) {
  DWORD result = WAIT_OBJECT_0;
  if (ownedBy(threadId)) {
    ++state_->count;
  } else {
    // A count left by someone else means that the owner ended without releasing. The caller still
    // gets the mutex, with a fresh count of 1.
    if (state_->count > 0) result = WAIT_ABANDONED_0;
    initialise(*state_, true, threadId);
  }
  publish();
  return result;
}

bool Mutex::release(DWORD threadId) {
  lockState();
  bool owned = ownedBy(threadId);
  // A caller that isn't the owner leaves the count alone. A nested release, say from 2 to 1, keeps
  // the owner; only the last one clears the state and publishes it.
  if (owned && --state_->count == 0) {
    *state_ = State{};
    publish();
  }
  unlockState();
  if (owned) wakeWaiters();
  return owned;
}

// While threads here wait for an owner in another process, the watch looks again and again: a
// process that dies publishes nothing.
void Mutex::watch() { watchShared(true); }

}  // namespace kernel::detail
