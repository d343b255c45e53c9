/*
 * Implements critical sections as recursive locks whose state is guarded by the engine's mutex. An
 * owner of 0 means free; the owning thread may enter again, which only raises the count.
 */
#include <vector>

#include "Engine.h"
#include "kernel/Synch.h"

using namespace kernel::detail;

namespace {

// A recursive lock whose waiters block in the engine like every other wait.
struct SectionLock {
  DWORD owner = 0;
  unsigned count = 0;
  std::vector<ThreadState*> waiters;
};

SectionLock& lockOf(CRITICAL_SECTION* section) { return *static_cast<SectionLock*>(section->lock); }

}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* section) { section->lock = new SectionLock; }

void DeleteCriticalSection(CRITICAL_SECTION* section) {
  delete static_cast<SectionLock*>(section->lock);
  section->lock = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* section) {
  auto& engine = Engine::instance();
  auto& self = engine.current();
  std::unique_lock lock(engine.mutex());
  auto& s = lockOf(section);
  // Being woken does not grant the section: another thread may take it first, so the test is
  // repeated and the thread queues again if it lost.
  while (s.owner != 0 && s.owner != self.id) {
    s.waiters.push_back(&self);
    engine.block(lock, self, std::nullopt);
    std::erase(s.waiters, &self);
  }
  s.owner = self.id;
  ++s.count;
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
  auto& engine = Engine::instance();
  auto& self = engine.current();
  std::lock_guard lock(engine.mutex());
  auto& s = lockOf(section);
  if (s.owner != 0 && s.owner != self.id) return FALSE;
  s.owner = self.id;
  ++s.count;
  return TRUE;
}

void LeaveCriticalSection(CRITICAL_SECTION* section) {
  auto& engine = Engine::instance();
  auto& self = engine.current();
  std::lock_guard lock(engine.mutex());
  auto& s = lockOf(section);
  // A thread that is not the owner changes nothing, as the count is not touched. For the owner, a
  // count of 2 drops to 1 and the section stays held.
  if (s.owner != self.id || --s.count > 0) return;
  s.owner = 0;
  if (!s.waiters.empty()) engine.wake(*s.waiters.front());
}
