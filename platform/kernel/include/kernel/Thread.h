#pragma once
// Threads: created running or suspended, resumed, waited on through their handle,
// with an exit code.
#include <cstddef>

#include "kernel/Handle.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr DWORD STILL_ACTIVE = 259;

// The stack size is left to the system. The handle is signalled when the thread
// has ended; closing it does not end the thread.
HANDLE CreateThread(SECURITY_ATTRIBUTES* attributes, std::size_t stackSize, LPTHREAD_START_ROUTINE start,
                    void* parameter, DWORD flags, DWORD* threadId);
// Returns the suspend count before the call (1 when this call lets the thread
// run), or 0xFFFFFFFF for a bad handle.
DWORD ResumeThread(HANDLE thread);
// STILL_ACTIVE while the thread runs.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);

DWORD GetCurrentThreadId();
