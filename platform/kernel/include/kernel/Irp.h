#pragma once
// Requests to devices, as a driver sees them. Device-control requests are buffered:
// the input is copied into SystemBuffer, the output is written over it, and at
// completion IoStatus.Information bytes (at most the output length) go back to
// the caller.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "kernel/NtStatus.h"

constexpr UCHAR IRP_MJ_CREATE = 0x00;
constexpr UCHAR IRP_MJ_CLOSE = 0x02;
constexpr UCHAR IRP_MJ_READ = 0x03;
constexpr UCHAR IRP_MJ_WRITE = 0x04;
constexpr UCHAR IRP_MJ_DEVICE_CONTROL = 0x0E;
constexpr UCHAR IRP_MJ_CLEANUP = 0x12;
constexpr UCHAR IRP_MJ_MAXIMUM_FUNCTION = 0x1B;

constexpr CCHAR IO_NO_INCREMENT = 0;

struct IO_STATUS_BLOCK {
  NTSTATUS Status;
  std::uintptr_t Information;
};

class CDevice;
class IRP;
using DRIVER_CANCEL = void (*)(CDevice& device, IRP& irp);

namespace kernel::detail {
class DeviceFile;
struct IrpCompletion;
}  // namespace kernel::detail

// Shared: the I/O manager makes each request, and the start-I/O queue keeps the
// requests it holds or is starting alive while a cancel may complete them.
class IRP : public std::enable_shared_from_this<IRP> {
  std::vector<BYTE> buffer_;

 public:
  IRP(UCHAR majorFunction, ULONG ioControlCode, ULONG inputLength, ULONG outputLength);
  ~IRP();
  IRP(const IRP&) = delete;
  IRP& operator=(const IRP&) = delete;

  const UCHAR MajorFunction;
  const ULONG IoControlCode;
  const ULONG InputBufferLength;
  const ULONG OutputBufferLength;
  // As long as the longer of input and output.
  BYTE* const SystemBuffer;
  IO_STATUS_BLOCK IoStatus{STATUS_SUCCESS, 0};
  // Set once someone cancelled the request.
  std::atomic<bool> Cancel{false};

 private:
  friend DRIVER_CANCEL IoSetCancelRoutine(IRP& irp, DRIVER_CANCEL routine);
  friend bool IoCancelIrp(IRP& irp);
  friend void IoCompleteRequest(IRP& irp, CCHAR priorityBoost);
  friend class kernel::detail::DeviceFile;

  std::atomic<DRIVER_CANCEL> cancelRoutine_{nullptr};
  CDevice* device_ = nullptr;
  std::unique_ptr<kernel::detail::IrpCompletion> completion_;
};

// Sets the routine that IoCancelIrp runs and returns the one before; setting null
// and finding null means a cancel has taken the request over.
DRIVER_CANCEL IoSetCancelRoutine(IRP& irp, DRIVER_CANCEL routine);
// Marks the request cancelled and runs its cancel routine, if it has one.
bool IoCancelIrp(IRP& irp);
// Hands the request back to its caller with IoStatus. A request is completed once.
void IoCompleteRequest(IRP& irp, CCHAR priorityBoost);
