/*
 * Gives the Windows type names a fixed width on every platform and defines system error codes as
 * typed constants. LONG and ULONG stay 32 bits even where the compiler's long has 64, so the two
 * must not be mixed in pointers or printf formats. The codes are signed LONG values, while
 * systemErrorText takes a DWORD and casts it back for its lookup. HRESULT is signed too, so a
 * failure, which has the top bit set, is a negative number.
 */
#pragma once
// Fixed-width types and system error codes shared by every platform layer.
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using BOOL = std::int32_t;
using HRESULT = std::int32_t;

// BOOL is a 32-bit integer, so test it against FALSE: a nonzero value such as 2 is true yet
// differs from TRUE.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// System error codes (the low word of HRESULT_FROM_WIN32).
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_INVALID_FUNCTION = 1;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_PATH_NOT_FOUND = 3;
// Wrapped as an HRESULT this becomes 0x80070005, with the 5 in the low word.
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr LONG ERROR_INVALID_DATA = 13;
constexpr LONG ERROR_OUTOFMEMORY = 14;
constexpr LONG ERROR_NOT_READY = 21;
constexpr LONG ERROR_SHARING_VIOLATION = 32;
constexpr LONG ERROR_NOT_SUPPORTED = 50;
constexpr LONG ERROR_FILE_EXISTS = 80;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
constexpr LONG ERROR_INVALID_NAME = 123;
constexpr LONG ERROR_ALREADY_EXISTS = 183;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_OPERATION_ABORTED = 995;
constexpr LONG ERROR_IO_INCOMPLETE = 996;
// Says that an overlapped operation has started and not yet finished, so it must not be handled as
// a plain failure.
constexpr LONG ERROR_IO_PENDING = 997;
constexpr LONG ERROR_KEY_DELETED = 1018;
// The list is not strictly ascending (1018 stands before 1010), so search by value before adding a
// code.
constexpr LONG ERROR_BADKEY = 1010;
constexpr LONG ERROR_CANTOPEN = 1011;
constexpr LONG ERROR_CANTREAD = 1012;
constexpr LONG ERROR_CANTWRITE = 1013;
constexpr LONG ERROR_SERVICE_REQUEST_TIMEOUT = 1053;
constexpr LONG ERROR_SERVICE_ALREADY_RUNNING = 1056;
constexpr LONG ERROR_SERVICE_DISABLED = 1058;
constexpr LONG ERROR_SERVICE_DOES_NOT_EXIST = 1060;
constexpr LONG ERROR_SERVICE_CANNOT_ACCEPT_CTRL = 1061;
constexpr LONG ERROR_SERVICE_NOT_ACTIVE = 1062;
constexpr LONG ERROR_SERVICE_MARKED_FOR_DELETE = 1072;
constexpr LONG ERROR_SERVICE_EXISTS = 1073;
constexpr LONG ERROR_TIMEOUT = 1460;

// Kernel layer: waits, windows, mailslots, devices and services.
constexpr LONG ERROR_GEN_FAILURE = 31;
// Values here interleave with the group above, where 55 would fall between 50 and 80.
constexpr LONG ERROR_DEV_NOT_EXIST = 55;
constexpr LONG ERROR_BROKEN_PIPE = 109;
constexpr LONG ERROR_SEM_TIMEOUT = 121;
constexpr LONG ERROR_BUSY = 170;
constexpr LONG ERROR_FILENAME_EXCED_RANGE = 206;
constexpr LONG ERROR_NOT_OWNER = 288;
constexpr LONG ERROR_INVALID_ADDRESS = 487;
constexpr LONG ERROR_NOACCESS = 998;
constexpr LONG ERROR_INVALID_SERVICE_CONTROL = 1052;
constexpr LONG ERROR_IO_DEVICE = 1117;
constexpr LONG ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr LONG ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr LONG ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr LONG ERROR_CLASS_HAS_WINDOWS = 1412;
constexpr LONG ERROR_NO_SYSTEM_RESOURCES = 1450;
constexpr LONG ERROR_INVALID_USER_BUFFER = 1784;
constexpr LONG ERROR_NOT_ENOUGH_QUOTA = 1816;
constexpr LONG ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr LONG ERROR_MR_MID_NOT_FOUND = 317;
