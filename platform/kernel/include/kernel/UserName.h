#pragma once
// The account name of the user running the process.
#include "base/WinTypes.h"

// Copies the name and its terminator into the buffer; `size` gives the buffer's length and
// returns the length copied with the terminator. A buffer too short fails with
// ERROR_INSUFFICIENT_BUFFER and the length needed in `size`.
BOOL GetUserNameA(char* buffer, DWORD* size);
