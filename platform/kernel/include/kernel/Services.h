#pragma once
// The service control manager for kernel drivers. Services are kept as registry
// rows under HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services; a key there is a
// service when it holds the values "Type" and "ImagePath" (a driver's parameters may be
// written before its service is created, and are kept when it is); whether one runs
// is known to every process of the machine root. Starting a service loads its
// driver into the starting process (and into any other process when it opens
// one of the driver's devices); only images known to this system can start.
// Failures set the system error codes of the service control manager.
#include <string>

#include "kernel/Handle.h"

struct SC_HANDLE__;
using SC_HANDLE = SC_HANDLE__*;

constexpr DWORD DELETE = 0x00010000;
constexpr DWORD GENERIC_EXECUTE = 0x20000000;
constexpr DWORD GENERIC_ALL = 0x10000000;

constexpr DWORD SC_MANAGER_CONNECT = 0x0001;
constexpr DWORD SC_MANAGER_CREATE_SERVICE = 0x0002;
constexpr DWORD SC_MANAGER_ENUMERATE_SERVICE = 0x0004;
constexpr DWORD SC_MANAGER_ALL_ACCESS = 0x000F003F;

constexpr DWORD SERVICE_QUERY_CONFIG = 0x0001;
constexpr DWORD SERVICE_CHANGE_CONFIG = 0x0002;
constexpr DWORD SERVICE_QUERY_STATUS = 0x0004;
constexpr DWORD SERVICE_START = 0x0010;
constexpr DWORD SERVICE_STOP = 0x0020;
constexpr DWORD SERVICE_ALL_ACCESS = 0x000F01FF;

constexpr DWORD SERVICE_KERNEL_DRIVER = 0x00000001;

constexpr DWORD SERVICE_BOOT_START = 0;
constexpr DWORD SERVICE_SYSTEM_START = 1;
constexpr DWORD SERVICE_AUTO_START = 2;
constexpr DWORD SERVICE_DEMAND_START = 3;
constexpr DWORD SERVICE_DISABLED = 4;

constexpr DWORD SERVICE_ERROR_IGNORE = 0;
constexpr DWORD SERVICE_ERROR_NORMAL = 1;

constexpr DWORD SERVICE_STOPPED = 1;
constexpr DWORD SERVICE_RUNNING = 4;

constexpr DWORD SERVICE_CONTROL_STOP = 1;
constexpr DWORD SERVICE_ACCEPT_STOP = 1;

struct SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
};

struct QUERY_SERVICE_CONFIG {
  DWORD dwServiceType;
  DWORD dwStartType;
  DWORD dwErrorControl;
  std::string lpBinaryPathName;
  std::string lpDisplayName;
};

// Only the local machine's active database.
SC_HANDLE OpenSCManager(const char* machineName, const char* databaseName, DWORD access);
// Kernel drivers only: ERROR_SERVICE_EXISTS, ERROR_SERVICE_MARKED_FOR_DELETE.
// The load order group, tag, dependencies, account and password are not kept.
SC_HANDLE CreateService(SC_HANDLE manager, const char* serviceName, const char* displayName, DWORD access,
                        DWORD serviceType, DWORD startType, DWORD errorControl, const char* binaryPathName,
                        const char* loadOrderGroup, DWORD* tagId, const char* dependencies,
                        const char* serviceStartName, const char* password);
// ERROR_SERVICE_DOES_NOT_EXIST.
SC_HANDLE OpenService(SC_HANDLE manager, const char* serviceName, DWORD access);
// Returns once the driver's entry has run. ERROR_SERVICE_ALREADY_RUNNING,
// ERROR_SERVICE_DISABLED, ERROR_SERVICE_MARKED_FOR_DELETE; ERROR_ACCESS_DENIED for
// an image this system does not know; the entry's status as a system error code.
BOOL StartService(SC_HANDLE service, DWORD argumentCount, const char** arguments);
// SERVICE_CONTROL_STOP only: ERROR_SERVICE_NOT_ACTIVE when it does not run.
BOOL ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS* status);
// Marks the service for deletion; it goes as soon as it is stopped.
BOOL DeleteService(SC_HANDLE service);
BOOL QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status);
BOOL QueryServiceConfig(SC_HANDLE service, QUERY_SERVICE_CONFIG* config);
BOOL CloseServiceHandle(SC_HANDLE handle);
