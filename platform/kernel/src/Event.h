#pragma once
#include <memory>

#include "SharedWaitable.h"

namespace kernel::detail {

// An auto- or manual-reset event; a named one keeps its state in a SharedObject.
class Event final : public SharedWaitable {
 public:
  struct State {
    std::uint32_t signalled;
    std::uint32_t manualReset;
    std::uint32_t pulses;      // pulses so far
    std::uint32_t pulseTaken;  // the last pulse an auto-reset wait took
  };

  Event(bool manualReset, bool initialState);
  explicit Event(std::unique_ptr<SharedObject> shared);

  // Lock held.
  void set();
  void reset();
  void pulse();

  std::uint32_t waitMark() override;
  bool signalledFor(DWORD threadId, std::uint32_t mark) override;
  DWORD take(DWORD threadId, std::uint32_t mark) override;
  void watch() override;

 private:
  template <class F>
  void change(F&& f);

  State local_{};
  State* state_;
};

}  // namespace kernel::detail
