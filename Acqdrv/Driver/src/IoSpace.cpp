/*
 * Accepts a non-empty port range within 64K and returns its base unchanged.
 */
#include "IoSpace.h"

NTSTATUS MapIoAddress(ULONG base, ULONG length, ULONG& mapped) {
    constexpr ULONGLONG ioSpaceEnd = 0x10000;
    // The 64-bit sum cannot wrap; base 0xFFFF with length 1 just fits.
    if (length == 0 || ULONGLONG{base} + length > ioSpaceEnd)
        return STATUS_INVALID_PARAMETER;
    mapped = base;
    return STATUS_SUCCESS;
}
