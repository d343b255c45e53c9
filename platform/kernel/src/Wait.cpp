/*
 * Waits for objects by trying to take them, blocking, and trying again after each wake.
 * waitForHandles checks the arguments and resolves the handles, and waitForObjects runs the loop
 * under the kernel lock. Around each attempt it also locks the state of objects shared with other
 * processes, and it lets go of those locks before it blocks.
 */
#include "Wait.h"

#include <optional>

#include "HandleTable.h"
#include "kernel/Clock.h"
#include "kernel/Synch.h"

namespace kernel::detail {

namespace {

// Takes what the wait asks for, if it can be had now.
std::optional<DWORD> tryTake(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll, DWORD threadId,
                             const std::vector<std::uint32_t>& marks) {
  const auto count = static_cast<DWORD>(objects.size());
  if (!waitAll) {
    for (DWORD i = 0; i < count; ++i) {
      // The lowest signalled index wins. The index is added to the result, so an abandoned mutex
      // in third place gives WAIT_ABANDONED_0 + 2.
      if (objects[i]->signalledFor(threadId, marks[i])) return objects[i]->take(threadId, marks[i]) + i;
    }
    return std::nullopt;
  }
  // This pass only looks, so that nothing is taken unless the whole set can be.
  for (DWORD i = 0; i < count; ++i) {
    if (!objects[i]->signalledFor(threadId, marks[i])) return std::nullopt;
  }
  std::optional<DWORD> abandoned;
  for (DWORD i = 0; i < count; ++i) {
    // Taking goes on after an abandoned mutex; the first such index is the one reported.
    if (objects[i]->take(threadId, marks[i]) == WAIT_ABANDONED_0 && !abandoned) abandoned = WAIT_ABANDONED_0 + i;
  }
  return abandoned.value_or(WAIT_OBJECT_0);
}

// Objects shared with other processes, in the one order every process locks them.
std::vector<Waitable*> sharedInLockOrder(const std::vector<std::shared_ptr<Waitable>>& objects) {
  std::vector<Waitable*> shared;
  for (auto& object : objects) {
    if (!object->sharedName().empty()) shared.push_back(object.get());
  }
  // Without a common order, one process could hold A and wait for B while another holds B and
  // waits for A.
  std::sort(shared.begin(), shared.end(), [](Waitable* a, Waitable* b) { return a->sharedName() < b->sharedName(); });
  return shared;
}

bool hasDuplicates(const std::vector<std::shared_ptr<Waitable>>& objects) {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    for (std::size_t j = i + 1; j < objects.size(); ++j) {
      // Two objects opened separately under one name have their own descriptors for the same file.
      // Locking both would make the wait block on itself, so equal names count as duplicates too.
      if (objects[i] == objects[j] ||
          (!objects[i]->sharedName().empty() && objects[i]->sharedName() == objects[j]->sharedName()))
        return true;
    }
  }
  return false;
}

}  // namespace

DWORD waitForObjects(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll, DWORD milliseconds,
                     const std::function<bool()>& inputReady) {
  auto& engine = Engine::instance();
  ThreadState& self = engine.current();
  const auto shared = sharedInLockOrder(objects);
  std::unique_lock lock(engine.mutex());
  std::vector<std::uint32_t> marks;
  // Marks are taken once, before the first attempt, and stay the same over later rounds, so they
  // tell when this wait began.
  for (auto& object : objects) marks.push_back(object->waitMark());
  std::optional<std::uint64_t> deadline;
  if (milliseconds != INFINITE) deadline = clock().now() + milliseconds;
  for (;;) {
    for (auto* object : shared) object->lockState();
    auto result = tryTake(objects, waitAll, self.id, marks);
    for (auto it = shared.rbegin(); it != shared.rend(); ++it) (*it)->unlockState();
    if (result) return *result;
    // Asked after the objects, so a signalled object wins over input.
    if (inputReady && inputReady()) return WAIT_OBJECT_0 + static_cast<DWORD>(objects.size());
    // Checked after an attempt, so a timeout of 0 still takes what is available.
    if (deadline && clock().now() >= *deadline) return WAIT_TIMEOUT;
    for (auto& object : objects) {
      // Registered with the kernel lock still held from the failed attempt, so a change made under
      // that lock finds this thread in the list.
      object->addWaiter(self);
      object->watch();
    }
    engine.blockForObjects(lock, self, deadline);
    for (auto& object : objects) object->removeWaiter(self);
  }
}

DWORD waitForHandles(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds,
                     const std::function<bool()>& inputReady) {
  // An empty set is accepted only with inputReady, which can then end the wait.
  if (count > MAXIMUM_WAIT_OBJECTS || (count == 0 && !inputReady) || (count > 0 && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // Owning pointers keep the objects alive if a handle is closed during the wait.
  std::vector<std::shared_ptr<Waitable>> objects;
  for (DWORD i = 0; i < count; ++i) {
    auto object = objectOf<Waitable>(handles[i]);
    if (!object) return WAIT_FAILED;
    objects.push_back(std::move(object));
  }
  if (hasDuplicates(objects)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  return waitForObjects(objects, waitAll, milliseconds, inputReady);
}

}  // namespace kernel::detail
