/*
 * Appends a time-stamped line to a log file and returns quietly when the folder lookup throws a
 * standard exception or the file does not open.
 */
#include "SetupErrorLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "fs/MachineRoot.h"

namespace setup {

void LogSetupError(const std::string& text) {
  std::FILE* log = nullptr;
  try {
    log = std::fopen((fs::programFolder() / "SetupErr.log").c_str(), "a");
  } catch (const std::exception&) { return; }
  if (!log) return;
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  // localtime_r fills this local structure, so a conversion on another thread cannot overwrite it.
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::fprintf(log, "%s: %s\n", stamp, text.c_str());
  std::fclose(log);
}

}  // namespace setup
