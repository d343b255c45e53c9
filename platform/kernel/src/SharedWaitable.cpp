/*
 * Passes naming, locking and publishing on to the SharedObject when there is one; without it,
 * these calls do nothing and the base class gives the name.
 */
#include "SharedWaitable.h"

#include <mutex>

namespace kernel::detail {

const std::string& SharedWaitable::sharedName() const { return shared_ ? shared_->key() : Waitable::sharedName(); }

void SharedWaitable::lockState() {
  if (shared_) shared_->lock();
}

void SharedWaitable::unlockState() {
  if (shared_) shared_->unlock();
}

void SharedWaitable::publish() {
  if (shared_) shared_->publish();
}

void SharedWaitable::watchShared(bool again) {
  if (!shared_) return;
  // Runs on the watch's thread, hence the kernel lock.
  shared_->watch([this, again] {
    std::lock_guard lock(Engine::instance().mutex());
    wakeWaiters();
    return again && hasWaiters();
  });
  if (again) shared_->poke();
}

}  // namespace kernel::detail
