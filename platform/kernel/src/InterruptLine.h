#pragma once
// A board interrupt line connected to a device's service routine. An assertion has
// the routine run at dispatch level, once per assertion while it is not waiting to
// run already, under the line's lock, which synchronised sections hold as well.
#include <memory>
#include <mutex>

#include "kernel/CDevice.h"

namespace kernel::detail {

class InterruptLine {
 public:
  // Null with STATUS_INSUFFICIENT_RESOURCES when the line is connected already.
  static std::shared_ptr<InterruptLine> connect(ULONG line, CDevice::ServiceRoutine isr, void* context,
                                                NTSTATUS& status);
  static void raise(ULONG line);
  ~InterruptLine();

  // After it no service routine runs.
  void disconnect();
  bool synchronize(CDevice::SynchronizeRoutine routine, void* context);

 private:
  InterruptLine(ULONG line, CDevice::ServiceRoutine isr, void* context);
  void assertLine();
  void serve();

  const ULONG line_;
  const CDevice::ServiceRoutine isr_;
  void* const context_;
  std::mutex lock_;
  std::mutex stateLock_;
  bool asserted_ = false;  // under stateLock_
  bool stopping_ = false;  // under stateLock_
};

}  // namespace kernel::detail
