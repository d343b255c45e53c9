#pragma once
// Names compared as Visual Basic compares them: without regard to ASCII case.
#include <string>
#include <string_view>

namespace ui {

bool equalNoCase(std::string_view a, std::string_view b);
std::string lowerCase(std::string_view text);

}  // namespace ui
