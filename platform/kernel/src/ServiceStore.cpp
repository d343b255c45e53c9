/*
 * Stores each service in two places: its configuration under the services key of the registry, its
 * run state as a raw RunState in a file of the runtime folder. The two are separate steps, so
 * callers hold an ScmLock across them. The lock is a named mutex, which makes it work between
 * processes. A missing or unreadable state file counts as stopped with generation 0.
 */
#include "ServiceStore.h"

#include <fcntl.h>
#include <unistd.h>

#include "IoManager.h"
#include "RuntimeFolder.h"
#include "kernel/Services.h"
#include "kernel/Synch.h"
#include "registry/Key.h"

namespace kernel::detail {

namespace {

std::string keyOf(const std::string& name) { return std::string(ServiceStore::servicesKey) + "\\" + name; }

std::optional<std::filesystem::path> stateFile(const std::string& name) {
  DWORD error = 0;
  auto folder = runtimeFolder(error);
  if (!folder) return std::nullopt;
  // The name goes through nameKey first, so spellings that it treats as equal share one file.
  return *folder / runtimeFileName("service", nameKey(name));
}

}  // namespace

std::optional<ServiceRecord> ServiceStore::find(const std::string& name) {
  auto key = registry::Key::open(HKEY_LOCAL_MACHINE, keyOf(name));
  if (!key) return std::nullopt;
  // A key without the service's values holds only a driver's parameters, or a creation cut short.
  auto type = key->readDword("Type");
  auto imagePath = key->readString("ImagePath");
  if (!type || !imagePath) return std::nullopt;
  // The key keeps its spelling; find it among its parent's subkeys.
  ServiceRecord record;
  record.name = name;
  for (auto& spelt : names()) {
    // The comparison ignores what nameKey evens out. If no subkey matches, the caller's spelling
    // stays.
    if (nameKey(spelt) == nameKey(name)) record.name = spelt;
  }
  record.type = *type;
  // Only "Type" and "ImagePath" are required; the other values have defaults, and the display name
  // falls back to the name as the caller gave it.
  record.start = key->readDword("Start").value_or(SERVICE_DEMAND_START);
  record.errorControl = key->readDword("ErrorControl").value_or(SERVICE_ERROR_NORMAL);
  record.imagePath = *imagePath;
  record.displayName = key->readString("DisplayName").value_or(name);
  record.markedForDelete = key->readDword("DeleteFlag").value_or(0) != 0;
  return record;
}

std::vector<std::string> ServiceStore::names() {
  auto key = registry::Key::open(HKEY_LOCAL_MACHINE, servicesKey);
  return key ? key->subkeys() : std::vector<std::string>{};
}

void ServiceStore::create(const ServiceRecord& record) {
  // Whatever the key holds already stays; the image path, written last, makes it a service.
  auto key = registry::Key::create(HKEY_LOCAL_MACHINE, keyOf(record.name));
  // A mark left in an existing key would make the new service count as already deleted.
  key.deleteValue("DeleteFlag");
  key.writeDword("Start", record.start);
  key.writeDword("ErrorControl", record.errorControl);
  key.writeString("DisplayName", record.displayName);
  key.writeDword("Type", record.type);
  key.writeString("ImagePath", record.imagePath);
}

void ServiceStore::markForDelete(const std::string& name) {
  registry::Key::create(HKEY_LOCAL_MACHINE, keyOf(name)).writeDword("DeleteFlag", 1);
}

void ServiceStore::remove(const std::string& name) {
  if (auto key = registry::Key::open(HKEY_LOCAL_MACHINE, servicesKey)) key->deleteTree(name);
  // Without the file, runState reports the service as stopped.
  if (auto file = stateFile(name)) ::unlink(file->c_str());
}

RunState ServiceStore::runState(const std::string& name) {
  RunState state{SERVICE_STOPPED, 0};
  auto file = stateFile(name);
  // O_NOFOLLOW makes the open fail on a symbolic link, which then reads as stopped.
  int fd = file ? ::open(file->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW) : -1;
  if (fd < 0) return state;
  RunState stored{};
  // Read into a separate object, so that a short file, such as one cut to zero length and not yet
  // written, can't leave half a state behind.
  if (::pread(fd, &stored, sizeof stored, 0) == sizeof stored) state = stored;
  ::close(fd);
  return state;
}

void ServiceStore::setRunState(const std::string& name, RunState state) {
  auto file = stateFile(name);
  int fd = file ? ::open(file->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600) : -1;
  if (fd < 0) return;
  [[maybe_unused]] auto written = ::pwrite(fd, &state, sizeof state, 0);
  ::close(fd);
}

ScmLock::ScmLock() {
  mutex_ = CreateMutex(nullptr, FALSE, "ServiceControlManager");
  // Only WAIT_FAILED is an error. WAIT_ABANDONED_0, given when the last holder ended without
  // releasing, still means that this thread owns the mutex, so such an end doesn't lock the
  // manager for good.
  if (!mutex_ || WaitForSingleObject(mutex_, INFINITE) == WAIT_FAILED)
    error_ = GetLastError() ? GetLastError() : static_cast<DWORD>(ERROR_ACCESS_DENIED);
}

ScmLock::~ScmLock() {
  if (!mutex_) return;
  // With an error set the wait failed and the mutex isn't owned, so only its handle is closed.
  if (!error_) ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}

}  // namespace kernel::detail
