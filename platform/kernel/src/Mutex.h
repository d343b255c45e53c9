#pragma once
#include <memory>

#include "SharedWaitable.h"

namespace kernel::detail {

// A mutex owned per thread and recursively; a named one keeps its state in a
// SharedObject. An owner that ended without releasing abandons it.
class Mutex final : public SharedWaitable {
 public:
  struct State {
    std::int32_t ownerProcess;
    std::uint32_t ownerThread;
    std::uint64_t ownerProcessStart;
    std::uint32_t count;
  };

  explicit Mutex(bool initialOwner);
  explicit Mutex(std::unique_ptr<SharedObject> shared);
  // Fills the state of a new mutex.
  static void initialise(State& state, bool initialOwner, DWORD threadId);

  // Lock held; false when the calling thread does not own the mutex.
  bool release(DWORD threadId);

  bool signalledFor(DWORD threadId, std::uint32_t mark) override;
  DWORD take(DWORD threadId, std::uint32_t mark) override;
  void watch() override;

 private:
  bool ownedByThisProcess() const;
  bool ownedBy(DWORD threadId) const;
  bool ownerGone() const;

  State local_{};
  State* state_;
};

}  // namespace kernel::detail
