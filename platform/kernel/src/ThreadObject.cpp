/*
 * Runs threads behind waitable handles. CreateThread prepares an engine state, shares a
 * ThreadObject between the handle and the new thread, and holds a suspended thread in a loop until
 * ResumeThread brings its count to zero. When the start routine returns, its result is stored in
 * the object and the waiters are woken.
 */
#include "ThreadObject.h"

#include <system_error>
#include <thread>

#include "HandleTable.h"
#include "kernel/Synch.h"
#include "kernel/Thread.h"

namespace kernel::detail {

ThreadObject::ThreadObject(std::shared_ptr<ThreadState> state, bool suspended)
    : state_(std::move(state)), suspendCount_(suspended ? 1 : 0) {}

DWORD ThreadObject::resume() {
  // A count of 1 returns 1 and wakes the thread; a count of 0 returns 0 and changes nothing.
  DWORD previous = suspendCount_;
  if (suspendCount_ > 0 && --suspendCount_ == 0) Engine::instance().wake(*state_);
  return previous;
}

void ThreadObject::finish(DWORD exitCode) {
  exitCode_ = exitCode;
  finished_ = true;
  wakeWaiters();
}

DWORD ThreadObject::exitCode() const { return finished_ ? exitCode_ : STILL_ACTIVE; }

bool ThreadObject::signalledFor(DWORD, std::uint32_t) { return finished_; }

// Takes nothing away, so a finished thread satisfies further waits too.
DWORD ThreadObject::take(DWORD, std::uint32_t) { return WAIT_OBJECT_0; }

}  // namespace kernel::detail

using namespace kernel::detail;

HANDLE CreateThread(SECURITY_ATTRIBUTES*, std::size_t, LPTHREAD_START_ROUTINE start, void* parameter, DWORD flags,
                    DWORD* threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto& engine = Engine::instance();
  const bool suspended = (flags & CREATE_SUSPENDED) != 0;
  auto state = engine.prepareThread(!suspended);
  auto object = std::make_shared<ThreadObject>(state, suspended);
  try {
    // The captured pointers keep the object and state alive even if the handle is closed while the
    // thread runs.
    std::thread([object, state, start, parameter] {
      auto& engine = Engine::instance();
      engine.attach(state);
      {
        // The count is tested under the lock, so a resume that came before this point is not
        // missed, and an unrelated wake leads back to blocking.
        std::unique_lock lock(engine.mutex());
        while (object->suspended()) engine.block(lock, *state, std::nullopt);
      }
      DWORD exitCode = start(parameter);
      engine.detach([&] { object->finish(exitCode); });
    }).detach();
  } catch (const std::system_error&) {
    // No thread started, so none will detach this state; it has to be given back here.
    engine.discard(*state);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (threadId) *threadId = state->id;
  return HandleTable::instance().add(object);
}

DWORD ResumeThread(HANDLE thread) {
  auto object = objectOf<ThreadObject>(thread);
  // Zero is a valid earlier count, so failure needs another value.
  if (!object) return 0xFFFFFFFF;
  std::lock_guard lock(Engine::instance().mutex());
  return object->resume();
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
  auto object = objectOf<ThreadObject>(thread);
  if (!object || !exitCode) {
    if (object) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(Engine::instance().mutex());
  *exitCode = object->exitCode();
  return TRUE;
}

DWORD GetCurrentThreadId() { return currentThreadId(); }
