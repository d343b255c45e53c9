/*
 * Gives new driver objects their default dispatch routines, maps image names to driver entry
 * points, and loads and unloads drivers through IoManager. The image map has a mutex of its own,
 * apart from the kernel lock. loadDriver makes the object known to IoManager before calling the
 * entry, and has it unloaded again if the entry fails.
 */
#include <map>
#include <mutex>

#include "IoManager.h"
#include "kernel/Driver.h"

using namespace kernel::detail;

namespace {

NTSTATUS completeWith(IRP& irp, NTSTATUS status) {
  irp.IoStatus = {status, 0};
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

NTSTATUS succeed(CDevice&, IRP& irp) { return completeWith(irp, STATUS_SUCCESS); }

NTSTATUS refuse(CDevice&, IRP& irp) { return completeWith(irp, STATUS_INVALID_DEVICE_REQUEST); }

void destroyDevices(DRIVER_OBJECT& driver) { driver.Devices.clear(); }

std::mutex imagesLock;
std::map<std::string, DRIVER_INITIALIZE> images;

}  // namespace

DRIVER_OBJECT::DRIVER_OBJECT() : DriverUnload(destroyDevices) {
  // Must come before the three assignments below, which would otherwise be overwritten with
  // refuse.
  for (auto& routine : MajorFunction) routine = refuse;
  MajorFunction[IRP_MJ_CREATE] = succeed;
  MajorFunction[IRP_MJ_CLOSE] = succeed;
  MajorFunction[IRP_MJ_CLEANUP] = succeed;
}

DRIVER_OBJECT::~DRIVER_OBJECT() = default;

namespace kernel {

std::string machineKeyOf(const std::string& registryPath) {
  const std::string prefix = "\\registry\\machine\\";
  // A path of "\registry\machine\software\x" gives "software\x", in the caller's own spelling
  // since nameKey serves only the comparison. Without the prefix, or shorter than it, the path
  // comes back unchanged.
  if (nameKey(registryPath.substr(0, prefix.size())) != prefix) return registryPath;
  return registryPath.substr(prefix.size());
}

void registerDriverImage(const std::string& fileName, DRIVER_INITIALIZE entry) {
  std::lock_guard lock(imagesLock);
  // Registering a name again replaces its entry.
  images[nameKey(fileName)] = entry;
}

DRIVER_INITIALIZE findDriverImage(const std::string& fileName) {
  std::lock_guard lock(imagesLock);
  auto it = images.find(nameKey(fileName));
  return it == images.end() ? nullptr : it->second;
}

std::shared_ptr<DRIVER_OBJECT> loadDriver(DRIVER_INITIALIZE entry, const std::string& registryPath, NTSTATUS& status) {
  auto driver = std::make_shared<DRIVER_OBJECT>();
  IoManager::instance().loaded(driver);
  status = entry(*driver, registryPath);
  if (NT_SUCCESS(status)) return driver;
  driver->DriverUnload = nullptr;  // a driver whose entry failed is not unloaded, only its devices go
  IoManager::instance().unload(driver);
  return nullptr;
}

void unloadDriver(const std::shared_ptr<DRIVER_OBJECT>& driver) { IoManager::instance().unload(driver); }

bool driverUnloaded(const DRIVER_OBJECT& driver) { return IoManager::instance().unloaded(driver); }

}  // namespace kernel
