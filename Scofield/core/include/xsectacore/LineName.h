#pragma once
#include <string>
#include <string_view>

// "au 4f7" and "Au4f7" give "Au 4f7"; texts not of the form symbol, blanks, digit or "a"
// stay as they are.
std::string NormalizeLineName(std::string_view text);
