#pragma once
// An open handle to a device: sends the device its requests and hands their
// results back, at once or, on an overlapped handle, through the caller's
// overlapped block. Closing the handle cancels what it still has pending.
#include <memory>
#include <string>
#include <vector>

#include "Event.h"
#include "FileObject.h"
#include "kernel/Driver.h"

namespace kernel::detail {

class DeviceFile final : public FileObject, public std::enable_shared_from_this<DeviceFile> {
 public:
  // Null with the error set when no such device exists or it may not be opened.
  static std::shared_ptr<DeviceFile> open(const std::string& win32Name, bool overlapped, DWORD& error);

  // 0, ERROR_IO_PENDING, or the error of the request.
  DWORD control(ULONG code, const void* input, DWORD inputSize, void* output, DWORD outputSize, DWORD& bytesReturned,
                OVERLAPPED* overlapped);
  // Cancels the requests the calling thread sent through this handle.
  void cancel(DWORD threadId);
  void handleClosed() override;

  // Lock held.
  void completed(const IRP& irp);
  // The event that the pending request with this overlapped block sets when it
  // completes; null when none is pending.
  std::shared_ptr<Event> completionOf(const OVERLAPPED* overlapped) const;
  bool signalledFor(DWORD threadId, std::uint32_t mark) override;

 private:
  DeviceFile(std::shared_ptr<DRIVER_OBJECT> driver, CDevice& device, bool overlapped, int exclusiveLock);
  // Sends a request that needs no buffers and waits for its status.
  NTSTATUS call(UCHAR majorFunction);
  std::shared_ptr<IRP> makeRequest(UCHAR majorFunction, ULONG code, ULONG inputSize, ULONG outputSize);
  NTSTATUS dispatch(IRP& irp);

  std::shared_ptr<DRIVER_OBJECT> driver_;
  CDevice& device_;
  const bool overlapped_;
  int exclusiveLock_;
  // Under the kernel lock:
  std::vector<std::shared_ptr<IRP>> pending_;
  bool signalled_ = false;
  bool closed_ = false;
};

}  // namespace kernel::detail
