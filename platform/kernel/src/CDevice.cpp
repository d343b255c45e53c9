/*
 * Implements the device object a driver works through: its names, its request queue, its ports,
 * its interrupt with a deferred routine, and a one-second timer. StartPacket either hands a
 * request to DriverStartIo or queues it, and finishing the current request leads to
 * StartNextPacket, which takes the next from the queue. The queue, the interrupt and the timer
 * have a lock each, released before the driver's routines are called so that those can call back
 * into the device. Destruction stops the interrupt and the timer before it cancels the requests
 * left over and gives up the ports and the name.
 */
#include "kernel/CDevice.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "Dispatcher.h"
#include "InterruptLine.h"
#include "IoManager.h"
#include "PortResources.h"
#include "kernel/Clock.h"
#include "kernel/Debug.h"
#include "kernel/Driver.h"

using namespace kernel::detail;

CDevice::CDevice(DRIVER_OBJECT& driver, const std::string& name, ULONG deviceType, bool exclusive)
    : driver_(driver), name_("\\Device\\" + name), deviceType_(deviceType), exclusive_(exclusive) {
  NTSTATUS status = IoManager::instance().addDevice(*this);
  // A throw here means the destructor does not run, so removeDevice is not called for a device
  // that was not added.
  if (!NT_SUCCESS(status)) throw StatusException{status};
}

CDevice::~CDevice() {
  DisconnectInterrupt();
  StopIoTimer();
  // Requests the driver left behind go back to their callers cancelled.
  std::vector<std::shared_ptr<IRP>> left;
  {
    std::lock_guard lock(queueLock_);
    // current_ is a plain pointer, so a shared reference is taken to keep the request alive until
    // it has been completed below.
    if (current_) left.push_back(std::exchange(current_, nullptr)->shared_from_this());
    std::move(queue_.begin(), queue_.end(), std::back_inserter(left));
    queue_.clear();
  }
  for (auto& irp : left) {
    IoSetCancelRoutine(*irp, nullptr);
    irp->IoStatus = {STATUS_CANCELLED, 0};
    IoCompleteRequest(*irp, IO_NO_INCREMENT);
  }
  PortResources::instance().release(*this);
  IoManager::instance().removeDevice(*this);
}

NTSTATUS CDevice::CreateWin32Name(const std::string& name) {
  NTSTATUS status = IoManager::instance().addLink(name, *this);
  if (NT_SUCCESS(status)) win32Names_.push_back(name);
  return status;
}

void CDevice::DeleteWin32Name(const std::string& name) {
  auto it = std::find(win32Names_.begin(), win32Names_.end(), name);
  // A name this device did not create is ignored, so one device cannot remove the link of another.
  if (it == win32Names_.end()) return;
  win32Names_.erase(it);
  IoManager::instance().removeLink(name);
}

void CDevice::StartPacket(IRP& irp) {
  // Set before Cancel is read: a cancel that came earlier shows in the flag, and one that comes
  // later finds the routine. Whoever gets the routine back from IoSetCancelRoutine completes the
  // request, so only one side does.
  IoSetCancelRoutine(irp, CancelQueuedPacket);
  bool start = false;
  bool cancelled = false;
  {
    std::lock_guard lock(queueLock_);
    if (irp.Cancel) {
      cancelled = IoSetCancelRoutine(irp, nullptr) != nullptr;  // else its canceller completes it
    } else if (busy_) {
      queue_.push_back(irp.shared_from_this());
    } else {
      busy_ = start = true;
      current_ = &irp;
    }
  }
  if (cancelled) {
    irp.IoStatus = {STATUS_CANCELLED, 0};
    IoCompleteRequest(irp, IO_NO_INCREMENT);
  } else if (start) {
    driver_.DriverStartIo(*this, irp);
  }
}

void CDevice::StartNextPacket() {
  for (;;) {
    std::shared_ptr<IRP> next;  // a cancel may complete it once it leaves the queue
    bool start;
    {
      std::lock_guard lock(queueLock_);
      current_ = nullptr;
      busy_ = false;
      if (queue_.empty()) return;
      next = std::move(queue_.front());
      queue_.pop_front();
      start = !next->Cancel;
      if (start) {
        current_ = next.get();
        busy_ = true;
      }
    }
    if (start) {
      // Called with queueLock_ released, as the driver may complete the request at once and come
      // back into StartNextPacket.
      driver_.DriverStartIo(*this, *next);
      return;
    }
    // Found cancelled: completed here unless its cancel routine is doing so.
    if (IoSetCancelRoutine(*next, nullptr)) {
      next->IoStatus = {STATUS_CANCELLED, 0};
      IoCompleteRequest(*next, IO_NO_INCREMENT);
    }
  }
}

// Whether the request is the current one is settled before it is completed, because it may be gone
// afterwards. Completing any other request does not move the queue on.
void CDevice::CompleteAndStartNext(IRP& irp) {
  const bool current = takeCurrent(irp);
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  if (current) StartNextPacket();
}

// Lets one caller win the current request: the second to ask finds current_ changed and gets
// false. busy_ stays set, so packets arriving meanwhile are queued until StartNextPacket runs.
// Taking spinLock_ first keeps the current request in place while another thread holds the
// device's spin lock.
bool CDevice::takeCurrent(IRP& irp) {
  std::lock_guard spin(spinLock_);
  std::lock_guard lock(queueLock_);
  if (current_ != &irp) return false;
  current_ = nullptr;
  return true;
}

IRP* CDevice::CurrentIrp() const {
  std::lock_guard lock(queueLock_);
  return current_;
}

// The request is either current or queued. Only a current one leaves the device without work, so
// only then is the next packet started.
void CDevice::CancelQueuedPacket(CDevice& device, IRP& irp) {
  const bool current = device.takeCurrent(irp);
  if (!current) {
    std::lock_guard lock(device.queueLock_);
    std::erase_if(device.queue_, [&](auto& queued) { return queued.get() == &irp; });
  }
  irp.IoStatus = {STATUS_CANCELLED, 0};
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  if (current) device.StartNextPacket();
}

void CDevice::AcquireSpinLock() { spinLock_.lock(); }

void CDevice::ReleaseSpinLock() { spinLock_.unlock(); }

NTSTATUS CDevice::MapIoAddress(ULONG base, ULONG length, ULONG& mapped) {
  constexpr ULONGLONG ioSpaceEnd = 0x10000;
  // The sum is made in 64 bits so that a high base cannot wrap round to a small end. Base 0xFFF8
  // with length 8 ends at 0x10000 and passes; length 9 is refused.
  if (length == 0 || ULONGLONG{base} + length > ioSpaceEnd) return STATUS_INVALID_PARAMETER;
  NTSTATUS status = PortResources::instance().claim(*this, base, length);
  if (NT_SUCCESS(status)) mapped = base;  // the port routines take port numbers as they are
  return status;
}

NTSTATUS CDevice::InitializeInterrupt(ULONG line, ServiceRoutine isr, DpcRoutine dpc, void* context) {
  NTSTATUS status;
  auto connected = InterruptLine::connect(line, isr, context, status);
  // A failed connect leaves the interrupt and the deferred routine as they were; the caller gets
  // the status.
  if (connected) {
    std::lock_guard lock(interruptLock_);
    interrupt_ = std::move(connected);
    dpc_ = dpc;
  }
  return status;
}

void CDevice::DisconnectInterrupt() {
  std::shared_ptr<InterruptLine> line;
  {
    std::lock_guard lock(interruptLock_);
    line = std::move(interrupt_);
  }
  // Called without interruptLock_, because a service routine still running may be in RequestDpc,
  // which needs that lock.
  if (line) line->disconnect();  // after this no service routine runs or requests a DPC
  {
    std::lock_guard lock(interruptLock_);
    dpc_ = nullptr;
    dpcQueued_ = false;
  }
  // The address of interruptLock_ is the tag under which RequestDpc schedules its work, so this
  // drops the deferred calls and leaves the I/O timer, tagged with timerLock_, alone.
  Dispatcher::instance().cancelAll(&interruptLock_);
}

// The copied pointer keeps the line alive if the interrupt is disconnected meanwhile. With no
// interrupt connected, the routine is simply called.
bool CDevice::SynchronizeExecution(SynchronizeRoutine routine, void* context) {
  std::shared_ptr<InterruptLine> line;
  {
    std::lock_guard lock(interruptLock_);
    line = interrupt_;
  }
  return line ? line->synchronize(routine, context) : routine(context);
}

// Holds one deferred call at a time: a request made before the last one has run returns false, and
// its irp and context are not kept.
bool CDevice::RequestDpc(IRP* irp, void* context) {
  std::lock_guard lock(interruptLock_);
  if (dpcQueued_ || !dpc_) return false;
  dpcQueued_ = true;
  dpcIrp_ = irp;
  dpcArgument_ = context;
  Dispatcher::instance().schedule(
      0, [this] { runDpc(); }, &interruptLock_);
  return true;
}

void CDevice::runDpc() {
  DpcRoutine dpc;
  IRP* irp;
  void* context;
  {
    std::lock_guard lock(interruptLock_);
    if (!dpcQueued_) return;
    // Cleared before the routine runs, so an interrupt during the routine can queue another call.
    dpcQueued_ = false;
    dpc = dpc_;
    irp = dpcIrp_;
    context = dpcArgument_;
  }
  dpc(*this, irp, context);
}

void CDevice::InitializeIoTimer(IoTimerRoutine routine, void* context) {
  std::lock_guard lock(timerLock_);
  timerRoutine_ = routine;
  timerContext_ = context;
}

void CDevice::StartIoTimer() {
  std::lock_guard lock(timerLock_);
  // Starting a running timer changes nothing, so there is only one chain of ticks.
  if (timerRunning_ || !timerRoutine_) return;
  timerRunning_ = true;
  const auto due = kernel::clock().now() + 1000;
  Dispatcher::instance().schedule(
      due, [this, due] { tick(due); }, &timerLock_);
}

void CDevice::StopIoTimer() {
  {
    std::lock_guard lock(timerLock_);
    // Cleared before the cancel, so that a tick now in the driver's routine does not schedule
    // another after it.
    timerRunning_ = false;
  }
  Dispatcher::instance().cancelAll(&timerLock_);
}

void CDevice::tick(std::uint64_t due) {
  IoTimerRoutine routine;
  void* context;
  {
    std::lock_guard lock(timerLock_);
    if (!timerRunning_) return;
    routine = timerRoutine_;
    context = timerContext_;
  }
  routine(*this, context);
  std::lock_guard lock(timerLock_);
  // Checked again because the routine may have stopped the timer. The next tick counts from when
  // this one was due, not from when it ran, so delays do not add up: due at 6000 and run at 6030,
  // it is next due at 7000.
  if (timerRunning_)
    Dispatcher::instance().schedule(
        due + 1000, [this, due] { tick(due + 1000); }, &timerLock_);
}

void CDevice::ThrowStatusExceptionFromConstructor(NTSTATUS status, const char* text) {
  // Printed here because the exception carries only the status, not the text.
  DbgPrint("%s (status 0x%08X)\n", text, static_cast<unsigned>(status));
  throw StatusException{status};
}
