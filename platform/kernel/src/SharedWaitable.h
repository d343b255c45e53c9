#pragma once
#include <memory>

#include "SharedObject.h"
#include "Waitable.h"

namespace kernel::detail {

// A waitable whose state lives in the object itself or, for a named one, in a SharedObject that
// other processes see: the shared name, the state's lock and the watch that wakes this process's
// waiters when another process changes the state.
class SharedWaitable : public Waitable {
 public:
  const std::string& sharedName() const override;
  void lockState() override;
  void unlockState() override;

 protected:
  explicit SharedWaitable(std::unique_ptr<SharedObject> shared = nullptr) : shared_(std::move(shared)) {}

  // Lock held: tells the other processes the state changed.
  void publish();
  // Wakes the waiters here on every change another process publishes; while `again` says so, the
  // watch also looks again without one.
  void watchShared(bool again);

  std::unique_ptr<SharedObject> shared_;
};

}  // namespace kernel::detail
