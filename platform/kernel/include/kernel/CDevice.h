#pragma once
// The base of a driver's device class: the device object with its names, the
// start-I/O queue with cancel, the device spin lock, the connection to a board's
// interrupt line with its deferred procedure, and the one-second I/O timer.
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/Irp.h"

struct DRIVER_OBJECT;

namespace kernel::detail {
class InterruptLine;
}

constexpr ULONG FILE_DEVICE_UNKNOWN = 0x00000022;

class CDevice {
 public:
  // Runs at the interrupt's level; true when the interrupt was the device's.
  using ServiceRoutine = bool (*)(void* context);
  using DpcRoutine = void (*)(CDevice& device, IRP* irp, void* context);
  using SynchronizeRoutine = bool (*)(void* context);
  using IoTimerRoutine = void (*)(CDevice& device, void* context);

  struct StatusException {
    NTSTATUS status;
  };

  // Names the device "\Device\<name>". An exclusive device has at most one open
  // handle on the machine at a time.
  CDevice(DRIVER_OBJECT& driver, const std::string& name, ULONG deviceType, bool exclusive);
  virtual ~CDevice();
  CDevice(const CDevice&) = delete;
  CDevice& operator=(const CDevice&) = delete;

  DRIVER_OBJECT& Driver() const { return driver_; }
  const std::string& Name() const { return name_; }
  ULONG DeviceType() const { return deviceType_; }
  bool Exclusive() const { return exclusive_; }

  // Callers open the device as "\\.\<name>"; names compare without regard to case.
  NTSTATUS CreateWin32Name(const std::string& name);
  void DeleteWin32Name(const std::string& name);

  // Start-I/O queue. StartPacket gives the request the kit's cancel routine and
  // runs the driver's start-I/O routine at once when the device is idle, else
  // queues it. CompleteAndStartNext completes the current request and starts the
  // next one; queued requests found cancelled complete with STATUS_CANCELLED.
  // A current request stops being current, under the device spin lock, before it
  // completes: a driver holding the spin lock may use the one CurrentIrp gives.
  // A request being started stays valid until the start-I/O routine returns, even
  // when a cancel (a handle closing) completes it meanwhile.
  // Call CompleteAndStartNext without holding the spin lock.
  void StartPacket(IRP& irp);
  void StartNextPacket();
  void CompleteAndStartNext(IRP& irp);
  IRP* CurrentIrp() const;
  // The kit's cancel routine: completes the request with STATUS_CANCELLED, and
  // starts the next one when it was the current request.
  static void CancelQueuedPacket(CDevice& device, IRP& irp);

  void AcquireSpinLock();
  void ReleaseSpinLock();

  // Claims `length` ports of I/O space from `base` for the device and gives the
  // address the port routines take for them. STATUS_INVALID_PARAMETER when the
  // range is empty or leaves the I/O space (0 to 0xFFFF), STATUS_CONFLICTING_ADDRESSES
  // when another device claimed one of its ports. The claims go with the device.
  NTSTATUS MapIoAddress(ULONG base, ULONG length, ULONG& mapped);

  // Connects the board interrupt `line`: each interrupt runs `isr` with
  // `context`; RequestDpc (from the ISR) has `dpc` run soon after at dispatch level.
  NTSTATUS InitializeInterrupt(ULONG line, ServiceRoutine isr, DpcRoutine dpc, void* context);
  // Also takes back a queued DPC and waits for one that is running (unless
  // called from it); RequestDpc is refused from now on.
  void DisconnectInterrupt();
  // Runs `routine` with the interrupt held off.
  bool SynchronizeExecution(SynchronizeRoutine routine, void* context);
  // False when the DPC is queued already or no interrupt is connected.
  bool RequestDpc(IRP* irp, void* context);

  // The routine runs once a second, at dispatch level, from StartIoTimer on.
  // StopIoTimer waits for a tick that is running, unless called from that tick.
  void InitializeIoTimer(IoTimerRoutine routine, void* context);
  void StartIoTimer();
  void StopIoTimer();

  // Prints the text and the status to the debugger and raises the status out of
  // the constructor; CreateDevice returns it.
  [[noreturn]] static void ThrowStatusExceptionFromConstructor(NTSTATUS status, const char* text);

 private:
  // Takes the request from being current; true when it was.
  bool takeCurrent(IRP& irp);
  void tick(std::uint64_t due);
  void runDpc();

  DRIVER_OBJECT& driver_;
  const std::string name_;
  const ULONG deviceType_;
  const bool exclusive_;
  std::vector<std::string> win32Names_;

  mutable std::mutex queueLock_;
  IRP* current_ = nullptr;
  bool busy_ = false;  // from starting a request until StartNextPacket
  std::deque<std::shared_ptr<IRP>> queue_;

  std::mutex spinLock_;

  std::mutex interruptLock_;
  std::shared_ptr<kernel::detail::InterruptLine> interrupt_;
  DpcRoutine dpc_ = nullptr;
  bool dpcQueued_ = false;
  IRP* dpcIrp_ = nullptr;
  void* dpcArgument_ = nullptr;

  std::mutex timerLock_;
  IoTimerRoutine timerRoutine_ = nullptr;
  void* timerContext_ = nullptr;
  bool timerRunning_ = false;
};
