#pragma once
// The driver's service in the registry, with the required parameters as a fresh
// installation has them; for tests, benchmarks and programs that load the driver.
#include "base/WinTypes.h"

namespace acqdrv_test {

inline constexpr const char* registryPath = "\\Registry\\Machine\\SYSTEM\\CurrentControlSet\\Services\\acqdrv";
inline constexpr const char* parametersKey = "SYSTEM\\CurrentControlSet\\Services\\acqdrv\\Acqdrv0\\Parameters";
inline constexpr ULONG interruptLine = 10;
inline constexpr ULONG counterBase = 640;
inline constexpr ULONG supplyBase = 704;
inline constexpr ULONG accessoryBase = 768;

void writeFreshParameters();

}  // namespace acqdrv_test
