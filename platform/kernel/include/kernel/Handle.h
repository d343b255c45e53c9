#pragma once
// Handles of kernel objects (events, mutexes, threads, mailslots, devices) and the
// thread's last error.
#include <cstdint>

#include "base/WinTypes.h"

using HANDLE = void*;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

struct SECURITY_ATTRIBUTES;  // accepted where the system passes it; always null here

// Closes any kernel object handle; the object goes when its last handle and its
// last internal reference are gone.
BOOL CloseHandle(HANDLE handle);

DWORD GetLastError();
void SetLastError(DWORD code);
