// The event log reader over any file content.
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "kernel/EventLog.h"
#include "testing/TempMachineRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static testing::TempMachineRoot root;
  const auto folder = root.path() / "EventLog";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "Application.log", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Unescaping only shortens: the texts read never hold more than the file.
  std::size_t read = 0;
  for (const auto& entry : kernel::readEventLog(kernel::EventLog::Application)) {
    read += entry.source.size();
    for (const auto& text : entry.strings) read += text.size();
  }
  if (read > size) __builtin_trap();
  return 0;
}
