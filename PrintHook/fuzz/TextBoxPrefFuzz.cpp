// Hostile settings files read by both text boxes: nothing crashes, the columns are listed once
// each and between 1 and 127, centre and top are not negative, and what is written reads back
// the same.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "layoutor/TextBoxPref.h"

namespace {

void check(const layoutor::TextBoxPref& box) {
  std::set<int> seen;
  for (const auto& entry : box.columns.Entries())
    if (entry.column < 1 || entry.column > 127 || !seen.insert(entry.column).second) std::abort();
  if (box.centre < 0 || box.top < 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::IniFile ini(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const auto& [section, order] : {std::pair{layoutor::kPeakFitSection, layoutor::kPeakFitColumns},
                                       std::pair{layoutor::kCompTableSection, layoutor::kCompTableColumns}}) {
    layoutor::TextBoxPref box(section);
    box.ReadFromIni(ini, order);
    check(box);
    fs::IniFile written;
    box.WriteToIni(written);
    layoutor::TextBoxPref back(section);
    back.ReadFromIni(fs::IniFile(written.text()), order);
    if (back.font != box.font || back.backgroundColour != box.backgroundColour || back.centre != box.centre ||
        back.top != box.top || back.backgroundMode != box.backgroundMode || back.autoGenerate != box.autoGenerate ||
        back.columns.Entries() != box.columns.Entries())
      std::abort();
  }
  return 0;
}
