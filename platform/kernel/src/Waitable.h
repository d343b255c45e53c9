#pragma once
// An object threads can wait on. Everything here runs with the kernel lock held.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine.h"
#include "KernelObject.h"

namespace kernel::detail {

class Waitable : public KernelObject {
 public:
  // Taken when a wait starts; lets a pulse release the waits that began before it.
  virtual std::uint32_t waitMark() { return 0; }
  virtual bool signalledFor(DWORD threadId, std::uint32_t mark) = 0;
  // Gives the object to the waiting thread: WAIT_OBJECT_0, or WAIT_ABANDONED_0
  // for a mutex whose owner went away.
  virtual DWORD take(DWORD threadId, std::uint32_t mark) = 0;

  // Objects shared with other processes: the name that identifies them across
  // processes, a lock held while their state is read and changed, and a watch
  // that wakes this process's waiters when another process changes them.
  virtual const std::string& sharedName() const {
    static const std::string none;
    return none;
  }
  virtual void lockState() {}
  virtual void unlockState() {}
  virtual void watch() {}

  void addWaiter(ThreadState& thread) { waiters_.push_back(&thread); }
  void removeWaiter(ThreadState& thread) { std::erase(waiters_, &thread); }

 protected:
  bool hasWaiters() const { return !waiters_.empty(); }
  void wakeWaiters() {
    auto& engine = Engine::instance();
    for (auto* thread : waiters_) engine.wake(*thread);
  }

 private:
  std::vector<ThreadState*> waiters_;
};

}  // namespace kernel::detail
