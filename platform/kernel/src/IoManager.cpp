/*
 * Keeps the process-wide tables of devices, Win32 links, open counts and loaded drivers, and
 * decides when a driver may unload. open resolves a link and counts the handle; close and unload
 * both end in takeIfIdle, so whichever comes last takes the driver out and runs its unload
 * routine. One mutex guards the tables. It is released before that routine runs, because it is not
 * recursive and the routine may call back in here.
 */
#include "IoManager.h"

#include <algorithm>
#include <cctype>

namespace kernel::detail {

std::string nameKey(const std::string& name) {
  std::string key = name;
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
  return key;
}

IoManager& IoManager::instance() {
  static IoManager* manager = new IoManager;  // devices may outlive static destruction
  return *manager;
}

NTSTATUS IoManager::addDevice(CDevice& device) {
  std::lock_guard lock(mutex_);
  // try_emplace leaves an existing entry alone. "Disk0" and "DISK0" share the key "disk0", so the
  // second one collides.
  return devices_.try_emplace(nameKey(device.Name()), &device).second ? STATUS_SUCCESS : STATUS_OBJECT_NAME_COLLISION;
}

void IoManager::removeDevice(CDevice& device) {
  std::lock_guard lock(mutex_);
  devices_.erase(nameKey(device.Name()));
  // Links hold bare pointers, so those to the device go with it and no later open can reach it.
  std::erase_if(links_, [&](auto& link) { return link.second == &device; });
  opens_.erase(&device);
}

NTSTATUS IoManager::addLink(const std::string& win32Name, CDevice& device) {
  std::lock_guard lock(mutex_);
  return links_.try_emplace(nameKey(win32Name), &device).second ? STATUS_SUCCESS : STATUS_OBJECT_NAME_COLLISION;
}

void IoManager::removeLink(const std::string& win32Name) {
  std::lock_guard lock(mutex_);
  links_.erase(nameKey(win32Name));
}

CDevice* IoManager::open(const std::string& win32Name, std::shared_ptr<DRIVER_OBJECT>& driver, NTSTATUS& status) {
  std::lock_guard lock(mutex_);
  auto link = links_.find(nameKey(win32Name));
  if (link == links_.end()) {
    status = STATUS_OBJECT_NAME_NOT_FOUND;
    return nullptr;
  }
  CDevice* device = link->second;
  auto state = drivers_.find(&device->Driver());
  // A driver waiting to unload takes no new opens, otherwise its devices might never all be
  // closed.
  if (state == drivers_.end() || state->second.unloadPending) {
    status = STATUS_DELETE_PENDING;
    return nullptr;
  }
  // The count starts at 0 on the first open; a second open of an exclusive device finds 1 and is
  // refused.
  int& opens = opens_[device];
  if (device->Exclusive() && opens > 0) {
    status = STATUS_ACCESS_DENIED;
    return nullptr;
  }
  ++opens;
  driver = state->second.driver;
  status = STATUS_SUCCESS;
  return device;
}

void IoManager::close(CDevice& device) {
  std::shared_ptr<DRIVER_OBJECT> idle;
  {
    std::lock_guard lock(mutex_);
    --opens_[&device];
    idle = takeIfIdle(device.Driver());
  }
  if (idle) runUnload(idle);
}

void IoManager::loaded(const std::shared_ptr<DRIVER_OBJECT>& driver) {
  std::lock_guard lock(mutex_);
  drivers_[driver.get()] = DriverState{driver};
}

void IoManager::unload(const std::shared_ptr<DRIVER_OBJECT>& driver) {
  std::shared_ptr<DRIVER_OBJECT> idle;
  {
    std::lock_guard lock(mutex_);
    auto state = drivers_.find(driver.get());
    if (state == drivers_.end()) return;
    state->second.unloadPending = true;
    idle = takeIfIdle(*driver);
  }
  if (idle) runUnload(idle);
}

bool IoManager::unloaded(const DRIVER_OBJECT& driver) {
  std::lock_guard lock(mutex_);
  return !drivers_.contains(&driver);
}

std::shared_ptr<DRIVER_OBJECT> IoManager::takeIfIdle(const DRIVER_OBJECT& driver) {
  auto state = drivers_.find(&driver);
  if (state == drivers_.end() || !state->second.unloadPending) return nullptr;
  for (auto& device : driver.Devices) {
    auto opens = opens_.find(device.get());
    if (opens != opens_.end() && opens->second > 0) return nullptr;
  }
  // Taking the entry out under the lock means that only one caller gets the driver, so its unload
  // runs once.
  auto taken = std::move(state->second.driver);
  drivers_.erase(state);
  return taken;
}

void IoManager::runUnload(const std::shared_ptr<DRIVER_OBJECT>& driver) {
  if (driver->DriverUnload) driver->DriverUnload(*driver);
  driver->Devices.clear();
}

}  // namespace kernel::detail
