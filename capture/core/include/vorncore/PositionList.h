#pragma once
// The positions of a position-table row: "1,3-5", "ALL" or blank.
#include <string_view>
#include <vector>

namespace vorncore {

// Checks and expands a position list for a table of `count` rows. On success the result holds
// the positions from index 1 (index 0 is unused) and `count` becomes their number; a list
// naming more positions than the table has rows asks for the number of repeats. On failure a
// message has been shown, element 1 is -1 and `count` is unchanged.
std::vector<long> ParsePositionList(std::string_view list, long& count);

}  // namespace vorncore
