#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dao::jettext {

// Text rules of the Jet engine: compares and patterns ignore letter case.

// The text with every letter in one case, for comparing without regard to case.
std::string fold(std::string_view text);
std::string upper(std::string_view text);
std::string lower(std::string_view text);

// <0, 0 or >0; letters compare without regard to case.
int compare(std::string_view a, std::string_view b);
inline bool equal(std::string_view a, std::string_view b) { return compare(a, b) == 0; }

// A Jet LIKE pattern, read once: * any run, ? any one character, # one digit, [abc], [a-z],
// [!abc]. Matching takes time linear in the text for a given pattern.
class LikePattern {
 public:
  explicit LikePattern(std::string_view pattern);
  bool matches(std::string_view text) const;

 private:
  struct Item {
    enum class Kind { Char, Any, Digit, List, Star } kind = Kind::Char;
    char32_t c = 0;
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;  // List: inclusive ranges

    bool matches(char32_t ch) const;
  };
  std::size_t nextStart(std::string_view text, std::size_t pos, std::size_t item) const;

  std::vector<Item> items_;
};

bool like(std::string_view text, std::string_view pattern);

// Number of characters (code points) of UTF-8 text.
std::size_t length(std::string_view text);
// Characters [start, start + count) of UTF-8 text, both counted in characters.
std::string substring(std::string_view text, std::size_t start, std::size_t count);

}  // namespace dao::jettext
