/*
 * Implements the handle calls for events, mutexes, waits and sleeps. Creation with a non-empty
 * name goes through openNamed, which places the state in a shared page, while unnamed objects keep
 * theirs in this process. Calls that change an object look the handle up first and then act under
 * the kernel lock. Waits are handed to waitForHandles, and Sleep blocks the calling thread in the
 * engine against the kernel clock.
 */
#include "kernel/Synch.h"

#include <thread>

#include "Event.h"
#include "HandleTable.h"
#include "Mutex.h"
#include "Wait.h"
#include "kernel/Clock.h"

using namespace kernel::detail;

namespace {

// Opens or makes a named object of type T; sets the last error to
// ERROR_ALREADY_EXISTS when it existed, else to 0.
template <class T, class Initialise>
HANDLE openNamed(std::string_view kind, const char* name, Initialise initialise) {
  // The state is laid directly over the page's fixed space, so a type that outgrows it must not
  // compile.
  static_assert(sizeof(typename T::State) <= SharedObject::stateCapacity);
  bool created = false;
  DWORD error = 0;
  auto shared = SharedObject::open(
      kind, name, [&](void* state) { initialise(*static_cast<typename T::State*>(state)); }, created, error);
  if (!shared) {
    SetLastError(error);
    return nullptr;
  }
  auto handle = HandleTable::instance().add(std::make_shared<T>(std::move(shared)));
  // Both outcomes return a usable handle; the last error is how a caller tells them apart.
  SetLastError(created ? 0 : ERROR_ALREADY_EXISTS);
  return handle;
}

bool named(const char* name) { return name && *name; }

template <class F>
BOOL withEvent(HANDLE handle, F&& f) {
  auto event = objectOf<Event>(handle);
  if (!event) return FALSE;
  std::lock_guard lock(Engine::instance().mutex());
  f(*event);
  return TRUE;
}

}  // namespace

HANDLE CreateEvent(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, const char* name) {
  if (named(name)) {
    // Runs only for a new event: when the name is already held, manualReset and initialState have
    // no effect.
    return openNamed<Event>("event", name, [&](Event::State& state) {
      state.manualReset = manualReset ? 1 : 0;
      state.signalled = initialState ? 1 : 0;
    });
  }
  SetLastError(0);
  return HandleTable::instance().add(std::make_shared<Event>(manualReset, initialState));
}

BOOL SetEvent(HANDLE event) {
  return withEvent(event, [](Event& e) { e.set(); });
}

BOOL ResetEvent(HANDLE event) {
  return withEvent(event, [](Event& e) { e.reset(); });
}

BOOL PulseEvent(HANDLE event) {
  return withEvent(event, [](Event& e) { e.pulse(); });
}

HANDLE CreateMutex(SECURITY_ATTRIBUTES*, BOOL initialOwner, const char* name) {
  if (named(name)) {
    const DWORD self = currentThreadId();
    return openNamed<Mutex>("mutex", name, [&](Mutex::State& state) { Mutex::initialise(state, initialOwner, self); });
  }
  SetLastError(0);
  return HandleTable::instance().add(std::make_shared<Mutex>(initialOwner));
}

BOOL ReleaseMutex(HANDLE handle) {
  auto mutex = objectOf<Mutex>(handle);
  if (!mutex) return FALSE;
  const DWORD self = currentThreadId();
  std::lock_guard lock(Engine::instance().mutex());
  if (!mutex->release(self)) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) { return waitForHandles(1, &handle, false, milliseconds); }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  return waitForHandles(count, handles, waitAll, milliseconds);
}

void Sleep(DWORD milliseconds) {
  // Zero gives up the processor without touching the engine or the clock.
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  auto& engine = Engine::instance();
  auto& self = engine.current();
  std::unique_lock lock(engine.mutex());
  std::optional<std::uint64_t> deadline;
  if (milliseconds != INFINITE) deadline = kernel::clock().now() + milliseconds;
  // Blocking can end early through another wake, so the time is checked again. With the clock at
  // 1000, Sleep(50) sets the deadline to 1050, and a wake at 1020 blocks once more. INFINITE
  // leaves no deadline, and the loop does not end.
  do { engine.block(lock, self, deadline); } while (!deadline || kernel::clock().now() < *deadline);
}
