// Second process of the concurrency test: waits until its standard input closes, then
// writes `count` DWORD values named "<prefix>-<n>" into HKEY_CURRENT_USER\Software\Race.
#include "registry/Registry.h"

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s prefix count\n", argv[0]);
    return 2;
  }
  const std::string prefix = argv[1];
  const DWORD count = static_cast<DWORD>(std::stoul(argv[2]));

  char ignored;
  // Bytes are discarded; end of file (0) or a read error (-1) ends the wait.
  while (read(STDIN_FILENO, &ignored, 1) > 0) {}

  for (DWORD n = 0; n < count; ++n) {
    HKEY key;
    // The key is opened and closed again for each value, so the two processes contend over whole
    // open, set and close cycles. The call creates the key or opens the existing one, so either
    // writer may get there first.
    LONG result = RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Race", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (result == ERROR_SUCCESS) {
      const std::string name = prefix + "-" + std::to_string(n);
      result = RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
      RegCloseKey(key);
    }
    // Stops at the first failure; the exit code 1 is what the test sees.
    if (result != ERROR_SUCCESS) {
      std::fprintf(stderr, "writer %s failed at %u with error %d\n", prefix.c_str(), n, result);
      return 1;
    }
  }
  return 0;
}
