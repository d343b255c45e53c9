/*
 * Serves five control codes of a test device, some at once and some through the start-I/O queue.
 * dispatch checks each request and either completes it or queues it for startIo, which starts the
 * timer or writes to the board. The timer ends in finishDelay; the board's interrupt goes through
 * serviceInterrupt to countDone. Both finishers must take the cancel routine off the request
 * before they touch it, then complete it and let the queue go on.
 */
#include "EchoDriver.h"

#include <cstring>

#include "kernel/Clock.h"
#include "kernel/Thread.h"

namespace echo {

namespace {

void finishDelay(void* context) {
  auto& device = *static_cast<EchoDevice*>(context);
  device.AcquireSpinLock();
  IRP* irp = device.CurrentIrp();
  // Taking the routine off decides who finishes the request: a null result means a cancel got
  // there first, so it must not be completed here.
  if (!irp || !IoSetCancelRoutine(*irp, nullptr)) {  // gone, or being cancelled
    device.ReleaseSpinLock();
    return;
  }
  DWORD now = static_cast<DWORD>(KeQueryTickCount());
  std::memcpy(irp->SystemBuffer, &now, sizeof now);
  irp->IoStatus = {STATUS_SUCCESS, sizeof now};
  device.completedOn = GetCurrentThreadId();
  device.ReleaseSpinLock();
  // The request is completed only after the lock is released, and nothing here touches it
  // afterwards.
  device.CompleteAndStartNext(*irp);
}

bool serviceInterrupt(void* context) {
  auto& device = *static_cast<EchoDevice*>(context);
  ++device.interrupts;
  // The request current at interrupt time travels with the DPC and arrives as countDone's irp,
  // which is null if none was current.
  device.RequestDpc(device.CurrentIrp(), nullptr);
  return true;
}

void countDone(CDevice& base, IRP* irp, void*) {
  auto& device = static_cast<EchoDevice&>(base);
  if (!irp || !IoSetCancelRoutine(*irp, nullptr)) return;
  DWORD count = READ_PORT_USHORT(boardPort);
  std::memcpy(irp->SystemBuffer, &count, sizeof count);
  irp->IoStatus = {STATUS_SUCCESS, sizeof count};
  device.completedOn = GetCurrentThreadId();
  device.CompleteAndStartNext(*irp);
}

// The request keeps the kit's cancel routine until its completion takes it off.
void startIo(CDevice& base, IRP& irp) {
  auto& device = static_cast<EchoDevice&>(base);
  if (device.beforeStart) device.beforeStart();
  if (irp.IoControlCode == IOCTL_DELAY) {
    DWORD milliseconds = 0;
    std::memcpy(&milliseconds, irp.SystemBuffer, sizeof milliseconds);
    device.delay.Start(milliseconds);
  } else {
    WRITE_PORT_USHORT(boardPort, 1);
  }
  if (device.afterStart) device.afterStart();
}

NTSTATUS dispatch(CDevice& device, IRP& irp) {
  NTSTATUS status = STATUS_SUCCESS;
  // Refused requests leave with this zero, so they report no output bytes.
  irp.IoStatus.Information = 0;
  switch (irp.IoControlCode) {
    case IOCTL_ECHO:
      // Buffered requests share one system buffer for input and output, so echoing needs only the
      // length: 8 bytes in with room for 4 is refused, with room for 8 it reports 8.
      if (irp.OutputBufferLength < irp.InputBufferLength)
        status = STATUS_BUFFER_TOO_SMALL;
      else
        irp.IoStatus.Information = irp.InputBufferLength;
      break;
    case IOCTL_DELAY:
      // startIo copies a DWORD out of the buffer without checking, and finishDelay writes one
      // back, so both lengths are settled before queueing.
      if (irp.InputBufferLength != sizeof(DWORD) || irp.OutputBufferLength < sizeof(DWORD)) {
        status = STATUS_INVALID_PARAMETER;
        break;
      }
      [[fallthrough]];
    // Once queued, the request may complete at any moment, so this path returns without touching
    // it again.
    case IOCTL_COUNT: device.StartPacket(irp); return STATUS_PENDING;
    case IOCTL_OVERSTATE:
      std::memset(irp.SystemBuffer, 'x', irp.OutputBufferLength);
      irp.IoStatus.Information = 2 * irp.OutputBufferLength;
      break;
    case IOCTL_PARTIAL:
      std::memset(irp.SystemBuffer, 'p', irp.OutputBufferLength);
      irp.IoStatus.Information = irp.OutputBufferLength;
      status = STATUS_BUFFER_OVERFLOW;
      break;
    default: status = STATUS_NOT_IMPLEMENTED;
  }
  irp.IoStatus.Status = status;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

}  // namespace

EchoDevice::EchoDevice(DRIVER_OBJECT& driver) : CDevice(driver, "Echo0", FILE_DEVICE_UNKNOWN, true) {
  delay.SetCallback(finishDelay, this);
  if (!NT_SUCCESS(CreateWin32Name("Echo0")) || !NT_SUCCESS(CreateWin32Name("EchoAlias")))
    ThrowStatusExceptionFromConstructor(STATUS_OBJECT_NAME_COLLISION, "echo: names taken");
  NTSTATUS status = InitializeInterrupt(boardLine, serviceInterrupt, countDone, this);
  if (!NT_SUCCESS(status)) ThrowStatusExceptionFromConstructor(status, "echo: interrupt taken");
  InitializeIoTimer([](CDevice& self, void*) { ++static_cast<EchoDevice&>(self).ticks; }, nullptr);
}

// The timer's callback was given this object's address, so the timer is cancelled before the
// object goes.
EchoDevice::~EchoDevice() { delay.Cancel(); }

NTSTATUS DriverEntry(DRIVER_OBJECT& driver, const std::string& registryPath) {
  lastRegistryPath = registryPath;
  driver.DriverStartIo = startIo;
  driver.MajorFunction[IRP_MJ_DEVICE_CONTROL] = dispatch;
  driver.DriverUnload = [](DRIVER_OBJECT& self) {
    ++unloads;
    self.Devices.clear();
  };
  EchoDevice* device = nullptr;
  return CreateDevice(driver, device);
}

NTSTATUS FailingEntry(DRIVER_OBJECT&, const std::string&) { return STATUS_INSUFFICIENT_RESOURCES; }

}  // namespace echo
