#pragma once
// Splits a text at any of a set of delimiter characters. Runs of delimiters give
// no empty pieces; a text ending in a delimiter gives that delimiter as its last
// piece.
#include <string>
#include <string_view>
#include <vector>

namespace spectrel {

using StringVector = std::vector<std::string>;

StringVector SplitString(std::string_view text, std::string_view delimiters);

}  // namespace spectrel
