#pragma once
// Options of a script row are found by caption, not by position.
#include <string>
#include <string_view>
#include <vector>

namespace vorncore {

// The index of the first caption from 1 up that equals `parm` without regard to case (blanks
// count); 0 when none does. Index 0 of `captions` is never looked at.
short GetParmIndex(const std::vector<std::string>& captions, std::string_view parm);

}  // namespace vorncore
