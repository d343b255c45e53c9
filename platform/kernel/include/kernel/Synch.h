#pragma once
// Events, mutexes, waits, sleeps and critical sections. Named events and mutexes
// are shared with the other processes of the same user and machine root.
#include "kernel/Handle.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED_0 = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Unnamed objects when `name` is null. A name that exists already opens that
// object (its creation arguments are then ignored) and sets ERROR_ALREADY_EXISTS;
// otherwise the last error is 0. Events and mutexes have separate name spaces.
HANDLE CreateEvent(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Releases the threads waiting now (one for an auto-reset event) and leaves the
// event clear.
BOOL PulseEvent(HANDLE event);

// Owned per thread and recursively. A mutex whose owner went away (its process
// ended) is handed to the next waiter with WAIT_ABANDONED_0.
HANDLE CreateMutex(SECURITY_ATTRIBUTES* attributes, BOOL initialOwner, const char* name);
BOOL ReleaseMutex(HANDLE mutex);

// Waitable: events, mutexes and threads. Times in milliseconds on the kernel clock.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
void Sleep(DWORD milliseconds);

// Recursive per thread. Initialise before use and delete after.
struct CRITICAL_SECTION {
  void* lock = nullptr;
};
void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
