/*
 * Copies the account name of the effective user into the caller's buffer.
 */
#include "kernel/UserName.h"

#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "kernel/Handle.h"

BOOL GetUserNameA(char* buffer, DWORD* size) {
  const passwd* account = getpwuid(geteuid());
  const std::string name = account ? account->pw_name : "";
  const DWORD needed = static_cast<DWORD>(name.size() + 1);
  // Sizes include the terminating zero: a four-letter name needs 5. A null buffer just asks for
  // the size.
  if (!buffer || *size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), needed);
  *size = needed;
  return TRUE;
}
