#pragma once
// NT status codes of the driver side, and how callers of devices see them: as
// system error codes (the last error) or as HRESULTs.
#include "base/WinTypes.h"

using NTSTATUS = LONG;
using UCHAR = unsigned char;
using CCHAR = char;

constexpr NTSTATUS ntStatus(std::uint32_t bits) { return static_cast<NTSTATUS>(bits); }

constexpr NTSTATUS STATUS_SUCCESS = 0;
constexpr NTSTATUS STATUS_TIMEOUT = 0x00000102;
constexpr NTSTATUS STATUS_PENDING = 0x00000103;
constexpr NTSTATUS STATUS_BUFFER_OVERFLOW = ntStatus(0x80000005);
constexpr NTSTATUS STATUS_DEVICE_BUSY = ntStatus(0x80000011);
constexpr NTSTATUS STATUS_UNSUCCESSFUL = ntStatus(0xC0000001);
constexpr NTSTATUS STATUS_NOT_IMPLEMENTED = ntStatus(0xC0000002);
constexpr NTSTATUS STATUS_INVALID_HANDLE = ntStatus(0xC0000008);
constexpr NTSTATUS STATUS_INVALID_PARAMETER = ntStatus(0xC000000D);
constexpr NTSTATUS STATUS_NO_SUCH_DEVICE = ntStatus(0xC000000E);
constexpr NTSTATUS STATUS_INVALID_DEVICE_REQUEST = ntStatus(0xC0000010);
constexpr NTSTATUS STATUS_NO_MEMORY = ntStatus(0xC0000017);
constexpr NTSTATUS STATUS_CONFLICTING_ADDRESSES = ntStatus(0xC0000018);
constexpr NTSTATUS STATUS_ACCESS_DENIED = ntStatus(0xC0000022);
constexpr NTSTATUS STATUS_BUFFER_TOO_SMALL = ntStatus(0xC0000023);
constexpr NTSTATUS STATUS_OBJECT_NAME_NOT_FOUND = ntStatus(0xC0000034);
constexpr NTSTATUS STATUS_OBJECT_NAME_COLLISION = ntStatus(0xC0000035);
constexpr NTSTATUS STATUS_SHARING_VIOLATION = ntStatus(0xC0000043);
constexpr NTSTATUS STATUS_DELETE_PENDING = ntStatus(0xC0000056);
constexpr NTSTATUS STATUS_INSUFFICIENT_RESOURCES = ntStatus(0xC000009A);
constexpr NTSTATUS STATUS_IO_TIMEOUT = ntStatus(0xC00000B5);
constexpr NTSTATUS STATUS_DEVICE_DOES_NOT_EXIST = ntStatus(0xC00000C0);
constexpr NTSTATUS STATUS_CANCELLED = ntStatus(0xC0000120);
constexpr NTSTATUS STATUS_INVALID_BUFFER_SIZE = ntStatus(0xC0000206);

constexpr bool NT_SUCCESS(NTSTATUS status) { return status >= 0; }
// Errors proper (severity 3); warnings such as STATUS_BUFFER_OVERFLOW still carry data.
constexpr bool NT_ERROR(NTSTATUS status) { return (static_cast<std::uint32_t>(status) >> 30) == 3; }

constexpr HRESULT HRESULT_FROM_NT(NTSTATUS status) {
  return static_cast<HRESULT>(static_cast<std::uint32_t>(status) | 0x10000000u);
}

// The system error code a caller of the device sees for a status, as the system
// maps it; ERROR_MR_MID_NOT_FOUND for a status it does not know.
ULONG RtlNtStatusToDosError(NTSTATUS status);
