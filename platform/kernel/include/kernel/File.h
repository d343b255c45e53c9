#pragma once
// Opening, reading and writing what the kernel names: mailslots ("\\.\mailslot\name")
// and devices ("\\.\Acqdrv0"). Files on disk are not opened here.
#include "kernel/Handle.h"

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
// device exists, ERROR_ACCESS_DENIED when an exclusive device is open already.
HANDLE CreateFile(const char* name, DWORD access, DWORD shareMode, SECURITY_ATTRIBUTES* attributes,
                  DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// Mailslots are read and written whole messages at a time, without overlapped I/O.
BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* bytesRead, OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* bytesWritten, OVERLAPPED* overlapped);
