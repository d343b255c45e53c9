#pragma once
// Opening, reading and writing what the kernel names: mailslots ("\\.\mailslot\name")
// and devices ("\\.\Acqdrv0"). Files on disk are not opened here.
#include "kernel/Handle.h"

constexpr ULONG METHOD_BUFFERED = 0;
constexpr ULONG FILE_ANY_ACCESS = 0;

constexpr ULONG CTL_CODE(ULONG deviceType, ULONG function, ULONG method, ULONG access) {
  return (deviceType << 16) | (access << 14) | (function << 2) | method;
}

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;

// State of an overlapped request: the result in Internal, the byte count in
// InternalHigh, and the event (if any) that is set when the request completes.
struct OVERLAPPED {
  std::uintptr_t Internal = 0;
  std::uintptr_t InternalHigh = 0;
  DWORD Offset = 0;
  DWORD OffsetHigh = 0;
  HANDLE hEvent = nullptr;
};

// INVALID_HANDLE_VALUE on failure: ERROR_FILE_NOT_FOUND when no such mailslot or
// device exists, ERROR_ACCESS_DENIED when an exclusive device is open already (in
// any process). A device opened with FILE_FLAG_OVERLAPPED can leave requests pending.
HANDLE CreateFile(const char* name, DWORD access, DWORD shareMode, SECURITY_ATTRIBUTES* attributes,
                  DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// Mailslots are read and written whole messages at a time, without overlapped I/O.
BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* bytesRead, OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* bytesWritten, OVERLAPPED* overlapped);

// Sends a control request to a device. Input and output are copied: the caller's
// output receives at most `outputSize` bytes. On an overlapped handle a request
// the driver leaves pending fails with ERROR_IO_PENDING and completes later
// through `overlapped` (its event is cleared now and set then); otherwise the call
// waits. Failures carry the driver's status as a system error code; a warning
// status (such as more data) fails the call yet delivers the output.
BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, const void* input, DWORD inputSize, void* output,
                     DWORD outputSize, DWORD* bytesReturned, OVERLAPPED* overlapped);
// ERROR_IO_INCOMPLETE while the request is pending and `wait` is false.
BOOL GetOverlappedResult(HANDLE device, OVERLAPPED* overlapped, DWORD* bytesTransferred, BOOL wait);
// Cancels the requests the calling thread sent through the handle; they complete
// with ERROR_OPERATION_ABORTED.
BOOL CancelIo(HANDLE device);
