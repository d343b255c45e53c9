/*
 * Implements the service manager's calls on handles that carry a service name and the rights fixed
 * when they were opened. A call on an open handle first has its kind and rights checked by
 * granted; calls on a service then go through withService, which takes the ScmLock and reads the
 * record afresh, so a handle holds no copy that could grow old. Starting and stopping load or
 * unload the driver in this process and then store the run state, from which other processes bring
 * their own drivers in line. Errors found here reach the caller through SetLastError.
 */
#include "HandleTable.h"
#include "IoManager.h"
#include "ServiceDrivers.h"
#include "ServiceStore.h"
#include "kernel/File.h"
#include "kernel/Services.h"
#include "registry/Key.h"

using namespace kernel::detail;

namespace {

constexpr DWORD SERVICE_PAUSE_CONTINUE = 0x0040;
constexpr DWORD SERVICE_INTERROGATE = 0x0080;
constexpr DWORD SERVICE_USER_DEFINED_CONTROL = 0x0100;
constexpr DWORD READ_CONTROL = 0x00020000;

// A handle to the manager or to one service, with the rights it was opened with.
class ScmHandle final : public KernelObject {
 public:
  ScmHandle(std::string service, DWORD access) : service(std::move(service)), access(access) {}
  // OpenService and CreateService refuse an empty name, so a service's handle can't be mistaken
  // for the manager's.
  const std::string service;  // empty for the manager
  const DWORD access;
};

// Turns generic rights into the manager's own. GENERIC_ALL replaces the whole mask, while the
// others add to what was asked for; GENERIC_EXECUTE brings SC_MANAGER_CONNECT, which OpenService
// demands.
DWORD managerRights(DWORD access) {
  if (access & GENERIC_ALL) return SC_MANAGER_ALL_ACCESS;
  if (access & GENERIC_READ) access |= SC_MANAGER_ENUMERATE_SERVICE;
  if (access & GENERIC_WRITE) access |= SC_MANAGER_CREATE_SERVICE;
  if (access & GENERIC_EXECUTE) access |= SC_MANAGER_CONNECT;
  return access;
}

// Works as managerRights does, for one service. Neither read, write nor execute brings DELETE, so
// a caller who means to use DeleteService has to ask for it by name or through full access.
DWORD serviceRights(DWORD access) {
  if (access & GENERIC_ALL) return SERVICE_ALL_ACCESS;
  if (access & GENERIC_READ) access |= SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_INTERROGATE | READ_CONTROL;
  if (access & GENERIC_WRITE) access |= SERVICE_CHANGE_CONFIG | READ_CONTROL;
  if (access & GENERIC_EXECUTE)
    access |= SERVICE_START | SERVICE_STOP | SERVICE_PAUSE_CONTINUE | SERVICE_USER_DEFINED_CONTROL | READ_CONTROL;
  return access;
}

SC_HANDLE handleOf(std::shared_ptr<ScmHandle> object) {
  return reinterpret_cast<SC_HANDLE>(HandleTable::instance().add(std::move(object)));
}

// The handle as a manager's (`service` false) or a service's, when it grants `right`.
std::shared_ptr<ScmHandle> granted(SC_HANDLE handle, bool service, DWORD right) {
  auto object = objectOf<ScmHandle>(reinterpret_cast<HANDLE>(handle));
  if (!object) return nullptr;
  // An empty name marks the manager. The two sides are equal just when the kind is wrong: a
  // manager's handle where a service is wanted gives true == true, a service's handle where the
  // manager is wanted gives false == false.
  if (object->service.empty() == service) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Every bit of `right` must have been granted at opening; having some of them is not enough.
  if ((object->access & right) != right) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return object;
}

bool validName(const char* name) {
  if (!name || !*name) return false;
  // The name becomes one part of a registry path, so a slash or backslash in it would lead to
  // another key. 256 characters still pass, 257 don't.
  std::string text(name);
  return text.size() <= 256 && text.find_first_of("\\/") == std::string::npos;
}

// Runs `f` (returning 0 or an error) under the manager's lock, with the service's
// record; registry failures become their error codes.
template <class F>
BOOL withService(const ScmHandle& handle, F&& f) {
  // Stays held until the function returns, so that the record `f` sees and the changes it makes
  // form one step for other processes.
  ScmLock lock;
  DWORD error = lock.error();
  if (!error) {
    try {
      // The service may have been removed since the handle was opened; the handle stays valid, but
      // its calls then fail here.
      auto service = ServiceStore::find(handle.service);
      error = service ? f(*service) : static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST);
    } catch (const registry::RegistryError& failure) { error = static_cast<DWORD>(failure.code()); }
  }
  if (error) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

void fillStatus(const ServiceRecord& service, DWORD state, SERVICE_STATUS* status) {
  // ControlService may be called without a status to fill; QueryServiceStatus refuses null before
  // it comes here.
  if (!status) return;
  *status = SERVICE_STATUS{service.type, state, state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0, 0, 0, 0, 0};
}

}  // namespace

SC_HANDLE OpenSCManager(const char*, const char*, DWORD access) {
  // Held only to learn whether the manager can be locked at all; the handle doesn't keep the lock.
  ScmLock lock;
  if (lock.error()) {
    SetLastError(lock.error());
    return nullptr;
  }
  return handleOf(std::make_shared<ScmHandle>("", managerRights(access)));
}

SC_HANDLE CreateService(SC_HANDLE manager, const char* serviceName, const char* displayName, DWORD access,
                        DWORD serviceType, DWORD startType, DWORD errorControl, const char* binaryPathName, const char*,
                        DWORD* tagId, const char*, const char*, const char*) {
  if (!granted(manager, false, SC_MANAGER_CREATE_SERVICE)) return nullptr;
  if (!validName(serviceName)) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  if (serviceType != SERVICE_KERNEL_DRIVER || startType > SERVICE_DISABLED || errorControl > 3 || !binaryPathName ||
      !*binaryPathName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Taken before the search and kept past the creation, so two callers can't both find the name
  // free and create it.
  ScmLock lock;
  DWORD error = lock.error();
  if (!error) {
    try {
      if (auto existing = ServiceStore::find(serviceName)) {
        // A service marked for deletion keeps its name until it is stopped, so the name can't be
        // taken again before that.
        error = existing->markedForDelete ? ERROR_SERVICE_MARKED_FOR_DELETE : ERROR_SERVICE_EXISTS;
      } else {
        ServiceStore::create(ServiceRecord{serviceName, serviceType, startType, errorControl, binaryPathName,
                                           displayName && *displayName ? displayName : serviceName, false});
      }
    } catch (const registry::RegistryError& failure) { error = static_cast<DWORD>(failure.code()); }
  }
  if (error) {
    SetLastError(error);
    return nullptr;
  }
  // No tag is ever assigned; a caller that asks for one gets 0.
  if (tagId) *tagId = 0;
  return handleOf(std::make_shared<ScmHandle>(serviceName, serviceRights(access)));
}

SC_HANDLE OpenService(SC_HANDLE manager, const char* serviceName, DWORD access) {
  if (!granted(manager, false, SC_MANAGER_CONNECT)) return nullptr;
  if (!validName(serviceName)) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  // Only carries the name into withService, which reports a missing service. It never enters the
  // handle table, so its lack of rights doesn't matter. The lambda accepts any record, which lets
  // a service marked for deletion be opened, for instance to stop it.
  ScmHandle probe(serviceName, 0);
  if (!withService(probe, [](const ServiceRecord&) { return DWORD{0}; })) return nullptr;
  return handleOf(std::make_shared<ScmHandle>(serviceName, serviceRights(access)));
}

BOOL StartService(SC_HANDLE handle, DWORD, const char**) {
  auto service = granted(handle, true, SERVICE_START);
  if (!service) return FALSE;
  return withService(*service, [](const ServiceRecord& record) -> DWORD {
    if (record.markedForDelete) return ERROR_SERVICE_MARKED_FOR_DELETE;
    if (record.start == SERVICE_DISABLED) return ERROR_SERVICE_DISABLED;
    auto state = ServiceStore::runState(record.name);
    if (state.state == SERVICE_RUNNING) return ERROR_SERVICE_ALREADY_RUNNING;
    // Each start gets the next generation: after a stored 3 the driver is loaded as 4 and 4 is
    // stored. A process that still has the driver of generation 3 can thus tell that it is out of
    // date, even if it never saw the stop.
    NTSTATUS status = loadServiceDriver(record, state.generation + 1);
    if (!NT_SUCCESS(status)) return RtlNtStatusToDosError(status);
    // Stored only after the driver has loaded; a failed load leaves the service stopped and the
    // generation unchanged.
    ServiceStore::setRunState(record.name, {SERVICE_RUNNING, state.generation + 1});
    return 0;
  });
}

BOOL ControlService(SC_HANDLE handle, DWORD control, SERVICE_STATUS* status) {
  // Controls other than stop are refused below in any case, but a caller without the right for
  // them gets ERROR_ACCESS_DENIED first.
  auto service = granted(handle, true, control == SERVICE_CONTROL_STOP ? SERVICE_STOP : SERVICE_USER_DEFINED_CONTROL);
  if (!service) return FALSE;
  return withService(*service, [&](const ServiceRecord& record) -> DWORD {
    auto state = ServiceStore::runState(record.name);
    // Filled before the checks, so the caller learns the present state even when the control is
    // refused.
    fillStatus(record, state.state, status);
    if (control != SERVICE_CONTROL_STOP) return ERROR_INVALID_SERVICE_CONTROL;
    if (state.state != SERVICE_RUNNING) return ERROR_SERVICE_NOT_ACTIVE;
    unloadServiceDriver(record.name);
    // Carries out a deletion that DeleteService put off while the service ran. Otherwise the
    // generation is kept, so that the next start counts on from it.
    if (record.markedForDelete)
      ServiceStore::remove(record.name);
    else
      ServiceStore::setRunState(record.name, {SERVICE_STOPPED, state.generation});
    // The record is a copy in memory and can still be read after its key has been removed.
    fillStatus(record, SERVICE_STOPPED, status);
    return 0;
  });
}

BOOL DeleteService(SC_HANDLE handle) {
  auto service = granted(handle, true, DELETE);
  if (!service) return FALSE;
  return withService(*service, [](const ServiceRecord& record) -> DWORD {
    if (record.markedForDelete) return ERROR_SERVICE_MARKED_FOR_DELETE;
    // A running service is only marked: its key has to remain so that it can still be found and
    // stopped, and the stop then removes it. A stopped one goes at once.
    if (ServiceStore::runState(record.name).state == SERVICE_RUNNING)
      ServiceStore::markForDelete(record.name);
    else
      ServiceStore::remove(record.name);
    return 0;
  });
}

BOOL QueryServiceStatus(SC_HANDLE handle, SERVICE_STATUS* status) {
  auto service = granted(handle, true, SERVICE_QUERY_STATUS);
  if (!service) return FALSE;
  if (!status) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return withService(*service, [&](const ServiceRecord& record) -> DWORD {
    // The state is read under the lock, so it can't fall in the middle of a start or stop.
    fillStatus(record, ServiceStore::runState(record.name).state, status);
    return 0;
  });
}

BOOL QueryServiceConfig(SC_HANDLE handle, QUERY_SERVICE_CONFIG* config) {
  auto service = granted(handle, true, SERVICE_QUERY_CONFIG);
  if (!service) return FALSE;
  if (!config) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return withService(*service, [&](const ServiceRecord& record) -> DWORD {
    *config =
        QUERY_SERVICE_CONFIG{record.type, record.start, record.errorControl, record.imagePath, record.displayName};
    return 0;
  });
}

BOOL CloseServiceHandle(SC_HANDLE handle) {
  // Checks the kind first, so that a handle to some other kernel object isn't closed through this
  // call.
  if (!objectOf<ScmHandle>(reinterpret_cast<HANDLE>(handle))) return FALSE;
  return CloseHandle(reinterpret_cast<HANDLE>(handle));
}
