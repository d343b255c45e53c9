#pragma once
// Where a request's result goes when it completes: the caller's output buffer,
// overlapped block and event, and the waiting caller. Guarded by the kernel lock.
#include <memory>

#include "Event.h"
#include "kernel/File.h"
#include "kernel/Irp.h"

namespace kernel::detail {

class DeviceFile;

struct IrpCompletion {
  std::shared_ptr<IRP> self;  // keeps the request alive until it completes
  std::weak_ptr<DeviceFile> file;
  DWORD thread = 0;
  void* output = nullptr;
  OVERLAPPED* overlapped = nullptr;
  std::shared_ptr<Event> event;
  std::shared_ptr<Event> done = std::make_shared<Event>(true, false);
  bool completed = false;

  // The caller has gone (its handle closed): results are no longer delivered.
  // Returns the caller's event, to be let go of without the lock.
  std::shared_ptr<Event> detach() {
    output = nullptr;
    overlapped = nullptr;
    return std::move(event);
  }
};

}  // namespace kernel::detail
