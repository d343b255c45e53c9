#pragma once
// Drivers: what a driver's entry fills in, and loading and unloading drivers in
// this process. The service control manager loads the driver of a service when
// the service starts; tests may load one directly.
#include <memory>
#include <string>
#include <vector>

#include "kernel/Irp.h"

struct DRIVER_OBJECT;

using DRIVER_DISPATCH = NTSTATUS (*)(CDevice& device, IRP& irp);
using DRIVER_STARTIO = void (*)(CDevice& device, IRP& irp);
using DRIVER_UNLOAD = void (*)(DRIVER_OBJECT& driver);
// The driver's entry: gets the registry path of its service,
// "\Registry\Machine\SYSTEM\CurrentControlSet\Services\<service>".
using DRIVER_INITIALIZE = NTSTATUS (*)(DRIVER_OBJECT& driver, const std::string& registryPath);

struct DRIVER_OBJECT {
  DRIVER_OBJECT();
  ~DRIVER_OBJECT();
  DRIVER_OBJECT(const DRIVER_OBJECT&) = delete;
  DRIVER_OBJECT& operator=(const DRIVER_OBJECT&) = delete;

  // Create, close and cleanup succeed by default (a handle's cleanup cancels its
  // pending requests first); every other request is refused with
  // STATUS_INVALID_DEVICE_REQUEST until the driver sets a routine for it.
  DRIVER_DISPATCH MajorFunction[IRP_MJ_MAXIMUM_FUNCTION + 1];
  DRIVER_STARTIO DriverStartIo = nullptr;
  // By default the devices are destroyed; whatever devices the driver's own
  // routine leaves are destroyed after it.
  DRIVER_UNLOAD DriverUnload;

  // The driver's devices, made with CreateDevice.
  std::vector<std::unique_ptr<CDevice>> Devices;
};

// Makes a device of class T (derived from CDevice) for the driver. A status raised
// by the constructor (CDevice::ThrowStatusExceptionFromConstructor) is returned,
// the partly made device being gone again.
template <class T, class... Args>
NTSTATUS CreateDevice(DRIVER_OBJECT& driver, T*& device, Args&&... args);

namespace kernel {

// The key below HKEY_LOCAL_MACHINE that a driver's registry path names.
std::string machineKeyOf(const std::string& registryPath);

// Makes a driver image known by its file name ("acqdrv.sys", without regard to
// case); only services whose image is known can start.
void registerDriverImage(const std::string& fileName, DRIVER_INITIALIZE entry);
DRIVER_INITIALIZE findDriverImage(const std::string& fileName);

// Runs the driver's entry; null with the entry's status when it fails.
std::shared_ptr<DRIVER_OBJECT> loadDriver(DRIVER_INITIALIZE entry, const std::string& registryPath, NTSTATUS& status);
// Unloads the driver now, or when the last handle to one of its devices closes;
// its devices can no longer be opened from now on.
void unloadDriver(const std::shared_ptr<DRIVER_OBJECT>& driver);
bool driverUnloaded(const DRIVER_OBJECT& driver);

}  // namespace kernel

#include "kernel/CDevice.h"

template <class T, class... Args>
NTSTATUS CreateDevice(DRIVER_OBJECT& driver, T*& device, Args&&... args) {
  device = nullptr;
  try {
    auto made = std::make_unique<T>(driver, std::forward<Args>(args)...);
    device = made.get();
    driver.Devices.push_back(std::move(made));
    return STATUS_SUCCESS;
  } catch (const CDevice::StatusException& raised) { return raised.status; }
}
