/*
 * Turns opening, controlling and closing a device into requests to its driver. Each request is
 * built by makeRequest and sent by dispatch; control also lists it in pending_, so that it can be
 * cancelled or looked up by its overlapped block until completed() removes it. Threads share the
 * list and the flags under the engine's mutex, which is released before the driver is called.
 */
#include "DeviceFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

#include "Dispatcher.h"
#include "HandleTable.h"
#include "IoManager.h"
#include "IrpCompletion.h"
#include "RuntimeFolder.h"
#include "ServiceDrivers.h"
#include "Wait.h"
#include "kernel/Synch.h"

namespace kernel::detail {

namespace {

// Holds the machine-wide claim on an exclusive device: a lock on a file of the
// runtime folder, let go when the handle closes or its process ends.
int claimExclusive(const std::string& win32Name, DWORD& error) {
  auto folder = runtimeFolder(error);
  if (!folder) return -1;
  auto path = *folder / runtimeFileName("device", nameKey(win32Name));
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // The lock is not waited for: if another open holds it, this one fails at once with access
  // denied. The descriptor closes on exec, since a program started from here would otherwise keep
  // the lock alive.
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (fd >= 0) ::close(fd);
    error = ERROR_ACCESS_DENIED;
    return -1;
  }
  return fd;
}

}  // namespace

std::shared_ptr<DeviceFile> DeviceFile::open(const std::string& win32Name, bool overlapped, DWORD& error) {
  loadRunningDrivers();
  auto& manager = IoManager::instance();
  std::shared_ptr<DRIVER_OBJECT> driver;
  NTSTATUS status;
  CDevice* device = manager.open(win32Name, driver, status);
  if (!device) {
    error = RtlNtStatusToDosError(status);
    return nullptr;
  }
  int exclusiveLock = -1;
  // From here on the manager counts the device as open, so each failure below has to close it
  // there again.
  if (device->Exclusive() && (exclusiveLock = claimExclusive(win32Name, error)) < 0) {
    manager.close(*device);
    return nullptr;
  }
  std::shared_ptr<DeviceFile> file(new DeviceFile(std::move(driver), *device, overlapped, exclusiveLock));
  status = file->call(IRP_MJ_CREATE);
  if (!NT_SUCCESS(status)) {
    file->closed_ = true;
    if (exclusiveLock >= 0) ::close(exclusiveLock);
    manager.close(*device);
    error = RtlNtStatusToDosError(status);
    return nullptr;
  }
  return file;
}

DeviceFile::DeviceFile(std::shared_ptr<DRIVER_OBJECT> driver, CDevice& device, bool overlapped, int exclusiveLock)
    : driver_(std::move(driver)), device_(device), overlapped_(overlapped), exclusiveLock_(exclusiveLock) {}

std::shared_ptr<IRP> DeviceFile::makeRequest(UCHAR majorFunction, ULONG code, ULONG inputSize, ULONG outputSize) {
  auto irp = std::make_shared<IRP>(majorFunction, code, inputSize, outputSize);
  irp->device_ = &device_;
  irp->completion_ = std::make_unique<IrpCompletion>();
  irp->completion_->self = irp;
  // The link to the file is weak, so a request the driver still holds does not keep the file
  // alive. The thread id is what cancel() matches later.
  irp->completion_->file = weak_from_this();
  irp->completion_->thread = currentThreadId();
  return irp;
}

NTSTATUS DeviceFile::dispatch(IRP& irp) {
  NTSTATUS status;
  {
    Dispatcher::Scope scope;  // what the driver queues to run at once runs here
    status = driver_->MajorFunction[irp.MajorFunction](device_, irp);
  }
  // Pending means the driver completes the request later. For any other status the completed flag
  // decides, so that a request the driver has completed itself is not completed a second time.
  if (status != STATUS_PENDING) {
    bool completed;
    {
      std::lock_guard lock(Engine::instance().mutex());
      completed = irp.completion_->completed;
    }
    if (!completed) {  // the driver returned a status without completing
      irp.IoStatus.Status = status;
      IoCompleteRequest(irp, IO_NO_INCREMENT);
    }
  }
  return status;
}

NTSTATUS DeviceFile::call(UCHAR majorFunction) {
  auto irp = makeRequest(majorFunction, 0, 0, 0);
  dispatch(*irp);
  // Waits even if the driver answered pending, so the status read next is the final one.
  waitForObjects({irp->completion_->done}, false, INFINITE);
  return irp->IoStatus.Status;
}

DWORD DeviceFile::control(ULONG code, const void* input, DWORD inputSize, void* output, DWORD outputSize,
                          DWORD& bytesReturned, OVERLAPPED* overlapped) {
  // A null buffer is accepted only with size 0.
  if ((inputSize && !input) || (outputSize && !output)) return ERROR_INVALID_PARAMETER;
  std::shared_ptr<Event> event;
  // The event is looked up before anything is sent, and the shared pointer keeps it alive even if
  // its handle is closed while the request is pending.
  if (overlapped && overlapped->hEvent && !(event = HandleTable::instance().find<Event>(overlapped->hEvent)))
    return ERROR_INVALID_HANDLE;
  auto irp = makeRequest(IRP_MJ_DEVICE_CONTROL, code, inputSize, outputSize);
  if (inputSize) std::memcpy(irp->SystemBuffer, input, inputSize);
  auto& completion = *irp->completion_;
  completion.output = output;
  completion.overlapped = overlapped;
  completion.event = event;
  {
    std::lock_guard lock(Engine::instance().mutex());
    // Checked under the same lock that adds the request: a closing handle either refuses it here
    // or finds it in pending_ and cancels it.
    if (closed_) return ERROR_INVALID_HANDLE;
    if (overlapped) {
      // The block is marked pending and the event reset before the dispatch, because the driver
      // may complete the request inside it and a later write would overwrite the result.
      overlapped->Internal = static_cast<std::uint32_t>(STATUS_PENDING);
      overlapped->InternalHigh = 0;
    }
    if (event) event->reset();
    pending_.push_back(irp);
    signalled_ = false;
  }
  NTSTATUS status = dispatch(*irp);
  // Returns early only if both the handle and the call are overlapped; otherwise a pending request
  // is waited for here.
  if (status == STATUS_PENDING && overlapped_ && overlapped) return ERROR_IO_PENDING;
  waitForObjects({completion.done}, false, INFINITE);
  bytesReturned = static_cast<DWORD>(irp->IoStatus.Information);
  return NT_SUCCESS(irp->IoStatus.Status) ? 0 : RtlNtStatusToDosError(irp->IoStatus.Status);
}

void DeviceFile::cancel(DWORD threadId) {
  std::vector<std::shared_ptr<IRP>> mine;
  {
    std::lock_guard lock(Engine::instance().mutex());
    for (auto& irp : pending_) {
      if (irp->completion_->thread == threadId) mine.push_back(irp);
    }
  }
  // Cancelled from a copy with the mutex released, since a cancel can complete the request, which
  // changes pending_.
  for (auto& irp : mine) IoCancelIrp(*irp);
}

void DeviceFile::handleClosed() {
  std::vector<std::shared_ptr<IRP>> pending;
  {
    std::lock_guard lock(Engine::instance().mutex());
    closed_ = true;
    pending = pending_;
  }
  for (auto& irp : pending) IoCancelIrp(*irp);
  // Declared outside the locked block, so references to the detached events are dropped only after
  // the mutex is free. What is still in pending_ here did not complete when cancelled.
  std::vector<std::shared_ptr<Event>> events;
  {
    std::lock_guard lock(Engine::instance().mutex());
    for (auto& irp : pending_) events.push_back(irp->completion_->detach());
    pending_.clear();
  }
  // Sent once the pending requests are cancelled or detached. driver_ is released last because
  // both calls go through it.
  call(IRP_MJ_CLEANUP);
  call(IRP_MJ_CLOSE);
  if (exclusiveLock_ >= 0) ::close(exclusiveLock_);
  IoManager::instance().close(device_);
  driver_.reset();
}

void DeviceFile::completed(const IRP& irp) {
  std::erase_if(pending_, [&](auto& entry) { return entry.get() == &irp; });
  // Any completion signals the handle and each new control request clears it: with two requests
  // pending, the first to finish already signals it.
  signalled_ = true;
  wakeWaiters();
}

// Matches by the address of the block. The caller shares the event, so it can go on waiting after
// the request has left the list.
std::shared_ptr<Event> DeviceFile::completionOf(const OVERLAPPED* overlapped) const {
  for (auto& irp : pending_) {
    if (irp->completion_->overlapped == overlapped) return irp->completion_->done;
  }
  return nullptr;
}

bool DeviceFile::signalledFor(DWORD, std::uint32_t) { return signalled_; }

}  // namespace kernel::detail
