#pragma once
// The ISA I/O space of the boards: ports 0 to 0xFFFF, reached by the port routines
// at their own numbers.
#include "kernel/NtStatus.h"

// Gives the address the port routines take for `length` ports from `base`;
// STATUS_INVALID_PARAMETER when the range leaves the I/O space.
NTSTATUS MapIoAddress(ULONG base, ULONG length, ULONG& mapped);
