// Any text held by a chart setting, written to the settings file and read back: it comes back
// as it was, whatever its blanks, tabs, backslashes and line breaks.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "layoutor/PropInterfaces.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PH_PropSettings::TIniStringInterface text("ChartTitle", "Caption", "0");
  text.m_value.prop.assign(reinterpret_cast<const char*>(data), size);
  fs::IniFile written;
  text.WriteIni(written);
  PH_PropSettings::TIniStringInterface back("ChartTitle", "Caption", "0");
  back.ReadIni(fs::IniFile(written.text()));
  if (back.m_value.prop != text.m_value.prop) std::abort();
  return 0;
}
