/*
 * Moves string values between an open registry key and std::string, handing each LONG status back
 * so that the caller decides whether a failure is logged, collected or raised.
 */
#include "V1Registry.h"

#include <cstring>

#include "base/ErrorText.h"

namespace setup {

LONG ReadRegistryText(HKEY key, const std::string& name, std::string& text) {
  char buffer[128] = {};
  DWORD size = sizeof buffer;
  DWORD type = REG_NONE;
  const LONG status = RegQueryValueEx(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  if (status != ERROR_SUCCESS) return status;
  // Stored data need not end in a zero: three bytes "abc" give size 3, so the zero goes to
  // buffer[3].
  buffer[size < sizeof buffer ? size : sizeof buffer - 1] = '\0';
  text.assign(buffer, strnlen(buffer, sizeof buffer));
  return ERROR_SUCCESS;
}

LONG WriteRegistryText(HKEY key, const std::string& name, const std::string& text) {
  // The size includes the terminating zero, so "abc" goes out as 4 bytes.
  return RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
}

std::string RegistryMessage(LONG status) {
  const std::string text = base::systemErrorText(static_cast<DWORD>(status));
  return text.empty() ? "Error " + std::to_string(status) : text;
}

}  // namespace setup
