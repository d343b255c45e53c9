#pragma once
#include <memory>

#include "Waitable.h"

namespace kernel::detail {

// A thread made by CreateThread, as its handle sees it. Members are called with
// the kernel lock held.
class ThreadObject final : public Waitable {
 public:
  ThreadObject(std::shared_ptr<ThreadState> state, bool suspended);

  bool suspended() const { return suspendCount_ > 0; }
  // The suspend count before the call.
  DWORD resume();
  void finish(DWORD exitCode);
  DWORD exitCode() const;

  bool signalledFor(DWORD threadId, std::uint32_t mark) override;
  DWORD take(DWORD threadId, std::uint32_t mark) override;

 private:
  std::shared_ptr<ThreadState> state_;
  DWORD suspendCount_;
  bool finished_ = false;
  DWORD exitCode_ = 0;
};

}  // namespace kernel::detail
