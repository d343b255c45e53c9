// Any text reads; what is written reads again to the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fs/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::IniFile ini(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string text = ini.text();
  if (fs::IniFile(text).text() != text) std::abort();
  (void)ini.number("Axes", "XMin");
  (void)ini.integer("Axes", "XMin");
  (void)ini.flag("Axes", "XMin");
  return 0;
}
