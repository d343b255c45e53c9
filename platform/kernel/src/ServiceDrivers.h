#pragma once
// The drivers of services loaded into this process. A service that runs has its
// driver loaded in every process that opens one of its devices; one stopped or
// started again since is unloaded (or reloaded) there.
#include <cstdint>

#include "ServiceStore.h"
#include "kernel/NtStatus.h"

namespace kernel::detail {

// The caller holds the ScmLock. STATUS_ACCESS_DENIED for an image this system
// does not know.
NTSTATUS loadServiceDriver(const ServiceRecord& service, std::uint32_t generation);
void unloadServiceDriver(const std::string& name);

// Brings this process's drivers in line with the services that run.
void loadRunningDrivers();

}  // namespace kernel::detail
