/*
 * Keeps the drivers loaded in this process in step with the services recorded as running. The map
 * from a service's nameKey to its driver and generation is the shared state, and the ScmLock
 * guards it. Start and stop change a single entry, while loadRunningDrivers compares the whole map
 * with the store, first unloading what is out of date and then loading what is absent.
 */
#include "ServiceDrivers.h"

#include <map>
#include <memory>

#include "IoManager.h"
#include "kernel/Driver.h"
#include "kernel/Services.h"
#include "registry/Key.h"

namespace kernel::detail {

namespace {

struct Loaded {
  std::shared_ptr<DRIVER_OBJECT> driver;
  std::uint32_t generation;
};

// Guarded by the ScmLock.
std::map<std::string, Loaded>& loaded() {
  // Never deleted, so the end of the process doesn't destroy drivers in the order of static
  // destruction.
  static auto* drivers = new std::map<std::string, Loaded>;
  return *drivers;
}

std::string imageFileName(const std::string& imagePath) {
  auto slash = imagePath.find_last_of("\\/");
  return slash == std::string::npos ? imagePath : imagePath.substr(slash + 1);
}

}  // namespace

NTSTATUS loadServiceDriver(const ServiceRecord& service, std::uint32_t generation) {
  DRIVER_INITIALIZE entry = findDriverImage(imageFileName(service.imagePath));
  // Tested before the unload below: an unknown image leaves a driver already loaded for the
  // service in place.
  if (!entry) return STATUS_ACCESS_DENIED;
  unloadServiceDriver(service.name);
  NTSTATUS status;
  auto driver =
      loadDriver(entry, "\\Registry\\Machine\\" + std::string(ServiceStore::servicesKey) + "\\" + service.name, status);
  if (driver) loaded()[nameKey(service.name)] = Loaded{driver, generation};
  return status;
}

void unloadServiceDriver(const std::string& name) {
  auto it = loaded().find(nameKey(name));
  if (it == loaded().end()) return;
  auto driver = std::move(it->second.driver);
  // The entry is gone before the driver unloads; the local pointer keeps the driver until then.
  loaded().erase(it);
  unloadDriver(driver);
}

void loadRunningDrivers() {
  ScmLock lock;
  if (lock.error()) return;
  std::map<std::string, std::uint32_t> running;
  try {
    for (auto& name : ServiceStore::names()) {
      auto state = ServiceStore::runState(name);
      if (state.state == SERVICE_RUNNING) running[nameKey(name)] = state.generation;
    }
    std::vector<std::string> stale;
    for (auto& [key, driver] : loaded()) {
      auto it = running.find(key);
      // A driver loaded as generation 3 is stale when the store says 4: the service was stopped
      // and started in between. It is unloaded here and loaded again as 4 below.
      if (it == running.end() || it->second != driver.generation) stale.push_back(key);
    }
    // Done after the loop, because erasing an entry while iterating over it would invalidate the
    // iterator. The key passes through nameKey once more, so nameKey must leave its own results
    // unchanged.
    for (auto& key : stale) unloadServiceDriver(key);
    for (auto& [key, generation] : running) {
      if (loaded().contains(key)) continue;
      if (auto service = ServiceStore::find(key)) loadServiceDriver(*service, generation);
    }
  } catch (const registry::RegistryError&) {
    // The devices already loaded stay as they are.
  }
}

}  // namespace kernel::detail
