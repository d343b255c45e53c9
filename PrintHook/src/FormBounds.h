#pragma once
// The designer's place as its settings file keeps it, fitted to the screen: a stored place that
// is off the screen, too small or larger than the screen cannot hide the window.
#include <QRect>
#include <string_view>

#include "fs/IniFile.h"

namespace layoutor {

// The smallest side a stored width or height may give; a smaller one keeps the window's own.
inline constexpr int kSmallestSide = 100;

// Whether `section` holds any of "Left", "Top", "Width" and "Height".
bool holdsBounds(const fs::IniFile& ini, std::string_view section);

// "Left", "Top", "Width" and "Height" of `section`, each missing one taken from `now`, the
// whole fitted into `screen`; `now` as it is when the section holds none of them.
QRect storedBounds(const fs::IniFile& ini, std::string_view section, const QRect& now, const QRect& screen);

}  // namespace layoutor
