/*
 * Registers the driver image when the library loads; DriverEntry then installs plain functions
 * that cast the device to CAcqdrv and forward each request to it.
 */
#include "Acqdrv/CAcqdrv.h"
#include "kernel/Debug.h"

namespace {

NTSTATUS AcqdrvDriverDispatch(CDevice& device, IRP& irp) { return static_cast<CAcqdrv&>(device).DispatchControl(irp); }

void AcqdrvStartIo(CDevice& device, IRP& irp) { static_cast<CAcqdrv&>(device).StartIo(irp); }

// The driver image is present wherever this library is loaded.
[[maybe_unused]] const bool imageRegistered = (kernel::registerDriverImage(AcqdrvImageName, DriverEntry), true);

}  // namespace

NTSTATUS DriverEntry(DRIVER_OBJECT& driver, const std::string& registryPath) {
  DbgPrint("ACQDRV:  DriverEntry\n");
  // The handlers go in before CreateDevice, so the device never exists without them.
  driver.DriverStartIo = AcqdrvStartIo;
  driver.MajorFunction[IRP_MJ_DEVICE_CONTROL] = AcqdrvDriverDispatch;
  CAcqdrv* device = nullptr;
  NTSTATUS status = CreateDevice(driver, device, registryPath, ULONG{0});
  if (!NT_SUCCESS(status))
    DbgPrint("ACQDRV:  Failed to CreateDevice Acqdrv status(0x%X)\n", static_cast<unsigned>(status));
  return status;
}
