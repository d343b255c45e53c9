// Any settings file as the designer reads its place from it: a stored place puts the window whole
// on the screen, at least as large as the smallest side allows there; none leaves it where it is.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FormBounds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::IniFile ini(std::string(reinterpret_cast<const char*>(data), size));
  for (const QRect& screen : {QRect(0, 0, 1920, 1080), QRect(-1280, 200, 1280, 1024), QRect(0, 0, 80, 60)}) {
    const QRect now(100, 100, 640, 480);
    const QRect placed = layoutor::storedBounds(ini, "Form", now, screen);
    if (!layoutor::holdsBounds(ini, "Form")) {
      if (placed != now) std::abort();
      continue;
    }
    if (!screen.contains(placed)) std::abort();
    if (placed.width() < std::min(layoutor::kSmallestSide, screen.width()) ||
        placed.height() < std::min(layoutor::kSmallestSide, screen.height()))
      std::abort();
  }
  return 0;
}
