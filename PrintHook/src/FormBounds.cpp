#include "FormBounds.h"

#include <algorithm>
#include <cstdint>

namespace layoutor {
namespace {

// A stored side, else `own`; never more than `room`.
int sideOf(std::optional<std::int32_t> stored, int own, int room) {
  const int side = stored && *stored >= kSmallestSide ? *stored : own;
  return std::clamp(side, std::min(kSmallestSide, room), std::max(room, 1));
}

// A stored start, else `own`, so that the whole side lies in [low, low + room).
int startOf(std::optional<std::int32_t> stored, int own, int side, int low, int room) {
  const std::int64_t start = stored.value_or(own);
  return static_cast<int>(std::clamp<std::int64_t>(start, low, low + std::max(room - side, 0)));
}

}  // namespace

bool holdsBounds(const fs::IniFile& ini, std::string_view section) {
  return ini.integer(section, "Left") || ini.integer(section, "Top") || ini.integer(section, "Width") ||
         ini.integer(section, "Height");
}

QRect storedBounds(const fs::IniFile& ini, std::string_view section, const QRect& now, const QRect& screen) {
  if (!holdsBounds(ini, section)) return now;
  const int width = sideOf(ini.integer(section, "Width"), now.width(), screen.width());
  const int height = sideOf(ini.integer(section, "Height"), now.height(), screen.height());
  return {startOf(ini.integer(section, "Left"), now.x(), width, screen.x(), screen.width()),
          startOf(ini.integer(section, "Top"), now.y(), height, screen.y(), screen.height()), width, height};
}

}  // namespace layoutor
