#pragma once
// Mailslots: one reader per name and machine root, any number of writers of the
// same user. Each write is one message; messages keep their boundaries and order.
// Writers open "\\.\mailslot\name" with CreateFile; names compare without regard
// to case.
#include "kernel/Handle.h"

constexpr DWORD MAILSLOT_WAIT_FOREVER = 0xFFFFFFFF;
constexpr DWORD MAILSLOT_NO_MESSAGE = 0xFFFFFFFF;

// `maxMessageSize` 0 takes messages of any size up to 64 KiB; writers are refused
// bigger ones. `readTimeout` is how long a read waits for a message (0: not at
// all). ERROR_ALREADY_EXISTS when the mailslot has a reader already.
HANDLE CreateMailslot(const char* name, DWORD maxMessageSize, DWORD readTimeout, SECURITY_ATTRIBUTES* attributes);
// Any argument may be null. `nextSize` is MAILSLOT_NO_MESSAGE when none waits.
BOOL GetMailslotInfo(HANDLE mailslot, DWORD* maxMessageSize, DWORD* nextSize, DWORD* messageCount, DWORD* readTimeout);
// The process that wrote the message read last.
BOOL GetMailslotClientProcessId(HANDLE mailslot, DWORD* processId);
