#pragma once
#include <string>
#include <string_view>

namespace dao::jettext {

// Text rules of the Jet engine: compares and patterns ignore letter case.

// The text with every letter in one case, for comparing without regard to case.
std::string fold(std::string_view text);
std::string upper(std::string_view text);
std::string lower(std::string_view text);

// <0, 0 or >0; letters compare without regard to case.
int compare(std::string_view a, std::string_view b);
inline bool equal(std::string_view a, std::string_view b) { return compare(a, b) == 0; }

// Jet LIKE: * any run, ? any one character, # one digit, [abc], [a-z], [!abc].
bool like(std::string_view text, std::string_view pattern);

// Number of characters (code points) of UTF-8 text.
std::size_t length(std::string_view text);
// Characters [start, start + count) of UTF-8 text, both counted in characters.
std::string substring(std::string_view text, std::size_t start, std::size_t count);

}  // namespace dao::jettext
