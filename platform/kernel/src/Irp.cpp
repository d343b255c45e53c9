/*
 * Creates I/O requests, cancels them and delivers their results. The cancel routine is swapped out
 * with an exchange, so cancelling calls it at most once for each time it was set. Completion runs
 * under the kernel lock, and only the first one has an effect.
 */
#include "kernel/Irp.h"

#include <algorithm>
#include <cstring>

#include "DeviceFile.h"
#include "IrpCompletion.h"

// One buffer serves both directions: 16 bytes in and 64 out give 64.
IRP::IRP(UCHAR majorFunction, ULONG ioControlCode, ULONG inputLength, ULONG outputLength)
    : buffer_(std::max(inputLength, outputLength)),
      MajorFunction(majorFunction),
      IoControlCode(ioControlCode),
      InputBufferLength(inputLength),
      OutputBufferLength(outputLength),
      SystemBuffer(buffer_.data()) {}

IRP::~IRP() = default;

DRIVER_CANCEL IoSetCancelRoutine(IRP& irp, DRIVER_CANCEL routine) { return irp.cancelRoutine_.exchange(routine); }

bool IoCancelIrp(IRP& irp) {
  irp.Cancel = true;
  DRIVER_CANCEL routine = irp.cancelRoutine_.exchange(nullptr);
  if (!routine) return false;
  routine(*irp.device_, irp);
  return true;
}

void IoCompleteRequest(IRP& irp, CCHAR) {
  using namespace kernel::detail;
  // Declared before the lock and so released after it, since either may be the last reference to
  // its object.
  std::shared_ptr<IRP> keep;
  std::shared_ptr<DeviceFile> file;
  std::lock_guard lock(Engine::instance().mutex());
  auto& completion = *irp.completion_;
  if (completion.completed) return;
  completion.completed = true;
  const NTSTATUS status = irp.IoStatus.Status;
  // Bounds the copy below: a driver reporting 100 bytes for an output length of 64 gets 64.
  irp.IoStatus.Information = std::min<std::uintptr_t>(irp.IoStatus.Information, irp.OutputBufferLength);
  if (completion.output && !NT_ERROR(status))
    std::memcpy(completion.output, irp.SystemBuffer, irp.IoStatus.Information);
  if (completion.overlapped) {
    completion.overlapped->Internal = static_cast<std::uint32_t>(status);
    completion.overlapped->InternalHigh = irp.IoStatus.Information;
  }
  if (completion.event) completion.event->set();
  completion.done->set();
  file = completion.file.lock();
  if (file) file->completed(irp);
  keep = std::move(completion.self);
}
